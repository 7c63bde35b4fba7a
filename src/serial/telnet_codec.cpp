#include "serial/telnet_codec.h"

#include <libtelnet.h>

#include <cstring>

#include "serial/port_map.h"

namespace serial {
namespace {

// The window size a telnet host is told (NAWS): the terminal area, rows 1
// to 24 of the 80-column screen, whatever the console's size.
constexpr uint8_t kWindowCols = 80;
constexpr uint8_t kWindowRows = 24;
// MCCP's first version, whose start marker is IAC SB 85 WILL SE.
constexpr uint8_t kTeloptCompress = 85;

// Each row gives the option, whether this side agrees to perform it, and whether the far end may;
// the -1 row ends the table.
const telnet_telopt_t kClientOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

const telnet_telopt_t kServerOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

}  // namespace

TelnetCodec::TelnetCodec(Role role) : role_(role) {
    telnet_ = telnet_init(role == Role::client ? kClientOptions : kServerOptions, &TelnetCodec::event,
                          0, this);
}

TelnetCodec::~TelnetCodec() {
    if (telnet_) telnet_free(telnet_);
}

void TelnetCodec::start(OutQueue* wire) {
    if (!telnet_) return;
    wire_ = wire;
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
    if (role_ == Role::client) telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_ECHO);
    else telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
    wire_ = nullptr;
}

void TelnetCodec::encode(const uint8_t* p, size_t n, OutQueue* wire) {
    if (!telnet_) return;
    wire_ = wire;
    telnet_send(telnet_, reinterpret_cast<const char*>(p), n);
    wire_ = nullptr;
}

void TelnetCodec::send_break(OutQueue* wire) {
    if (!telnet_) return;
    wire_ = wire;
    telnet_iac(telnet_, TELNET_BREAK);
    wire_ = nullptr;
}

// Data runs go straight to the program; the commands between them are
// scanned byte by byte and handed to libtelnet once whole.
void TelnetCodec::decode(const char* p, size_t n, std::string* data, OutQueue* wire) {
    if (!telnet_) return;
    wire_ = wire;
    data_ = data;
    size_t i = 0;
    while (i < n) {
        if (scan_ == Scan::data) {
            const void* at = std::memchr(p + i, TELNET_IAC, n - i);
            const size_t end = at ? static_cast<size_t>(static_cast<const char*>(at) - p) : n;
            take_data(p + i, end - i);
            if (!at) break;
            held_.assign(1, static_cast<char>(TELNET_IAC));
            scan_ = Scan::iac;
            i = end + 1;
            continue;
        }
        if (scan(static_cast<uint8_t>(p[i]))) ++i;
    }
    wire_ = nullptr;
    data_ = nullptr;
}

bool TelnetCodec::scan(uint8_t b) {
    switch (scan_) {
        case Scan::data: return true;
        case Scan::iac:
        case Scan::verb:
        case Scan::sb_option: return scan_command(b);
        case Scan::sb:
        case Scan::sb_iac: return scan_subnegotiation(b);
        default: return scan_dropped(b);
    }
}

// After IAC: a doubled IAC, a verb and its option, the start of a
// subnegotiation, or a command of its own.
bool TelnetCodec::scan_command(uint8_t b) {
    if (scan_ == Scan::iac && b == TELNET_IAC) {  // the data byte 255
        held_.clear();
        const char iac = static_cast<char>(TELNET_IAC);
        take_data(&iac, 1);
        scan_ = Scan::data;
        return true;
    }
    held_.push_back(static_cast<char>(b));
    if (scan_ == Scan::sb_option) {
        scan_ = Scan::sb;
        if (b == kTeloptCompress || b == TELNET_TELOPT_COMPRESS2) {
            held_.clear();
            scan_ = b == kTeloptCompress ? Scan::mccp1 : Scan::skip;
        }
        return true;
    }
    if (scan_ == Scan::iac && (b == TELNET_WILL || b == TELNET_WONT || b == TELNET_DO || b == TELNET_DONT)) {
        scan_ = Scan::verb;
    } else if (scan_ == Scan::iac && b == TELNET_SB) {
        scan_ = Scan::sb_option;
    } else {
        feed_held();
        scan_ = Scan::data;
    }
    return true;
}

// Inside a subnegotiation: held until IAC SE, dropped once too long.
bool TelnetCodec::scan_subnegotiation(uint8_t b) {
    if (scan_ == Scan::sb) {
        if (b == TELNET_IAC) scan_ = Scan::sb_iac;
        else held_.push_back(static_cast<char>(b));
    } else if (b == TELNET_SE || b == TELNET_IAC) {
        held_.push_back(static_cast<char>(TELNET_IAC));
        held_.push_back(static_cast<char>(b));
        scan_ = Scan::sb;
        if (b == TELNET_SE) {
            feed_held();
            scan_ = Scan::data;
            return true;
        }
    } else {
        // Not ended by IAC SE: the subnegotiation is dropped, and b is the
        // command that IAC began.
        held_.assign(1, static_cast<char>(TELNET_IAC));
        scan_ = Scan::iac;
        return false;
    }
    if (held_.size() > kMaxSubnegotiation) {
        held_.clear();
        scan_ = Scan::skip;
    }
    return true;
}

// A subnegotiation being dropped, to its IAC SE (or the command an IAC
// inside it begins); the old compression marker, to its SE.
bool TelnetCodec::scan_dropped(uint8_t b) {
    switch (scan_) {
        case Scan::skip:
            if (b == TELNET_IAC) scan_ = Scan::skip_iac;
            return true;
        case Scan::skip_iac:
            if (b == TELNET_IAC) {
                scan_ = Scan::skip;
            } else if (b == TELNET_SE) {
                scan_ = Scan::data;
            } else {
                held_.assign(1, static_cast<char>(TELNET_IAC));
                scan_ = Scan::iac;
                return false;
            }
            return true;
        case Scan::mccp1:
            scan_ = Scan::skip;
            if (b != TELNET_WILL) return false;  // not the marker: an ordinary one to drop
            scan_ = Scan::mccp1_end;
            return true;
        default:  // mccp1_end: its SE
            scan_ = Scan::data;
            return true;
    }
}

void TelnetCodec::feed_held() {
    std::string answer;
    answer_ = &answer;
    telnet_recv(telnet_, held_.data(), held_.size());
    answer_ = nullptr;
    held_.clear();
    if (wire_) wire_->answer(answer);
}

void TelnetCodec::take_data(const char* p, size_t n) {
    if (!data_ || n == 0) return;
    if (far_binary_) {
        data_->append(p, n);
        // Kept up to date in binary mode too, so a CR ending this run is remembered if the far end
        // then leaves binary.
        after_cr_ = p[n - 1] == '\r';
        return;
    }
    // The CR flag outlives the call, so a pair split across reads still matches: "a", CR in one
    // run and NUL, "b" in the next give "a", CR, "b".
    for (size_t i = 0; i < n; ++i) {
        const bool nul_after_cr = after_cr_ && p[i] == '\0' && !far_binary_;
        after_cr_ = p[i] == '\r';
        if (!nul_after_cr) data_->push_back(p[i]);
    }
}

void TelnetCodec::event(telnet_t* t, telnet_event_t* ev, void* user) {
    auto* self = static_cast<TelnetCodec*>(user);
    switch (ev->type) {
        case TELNET_EV_DATA:
            self->take_data(ev->data.buffer, ev->data.size);
            break;
        case TELNET_EV_WILL:
        case TELNET_EV_WONT:
            if (ev->neg.telopt == TELNET_TELOPT_BINARY) self->far_binary_ = ev->type == TELNET_EV_WILL;
            break;
        case TELNET_EV_SEND:
            if (self->answer_) self->answer_->append(ev->data.buffer, ev->data.size);
            else if (self->wire_) self->wire_->data({ev->data.buffer, ev->data.size});
            break;
        case TELNET_EV_DO:
            // libtelnet has answered WILL; the size follows at once.
            if (ev->neg.telopt == TELNET_TELOPT_NAWS) {
                const char size[4] = {0, static_cast<char>(kWindowCols), 0, static_cast<char>(kWindowRows)};
                telnet_subnegotiation(t, TELNET_TELOPT_NAWS, size, sizeof size);
            }
            break;
        case TELNET_EV_TTYPE:
            if (ev->ttype.cmd == TELNET_TTYPE_SEND) telnet_ttype_is(t, terminal_type().c_str());
            break;
        default:
            break;  // warnings and errors: the stream goes on
    }
}

}  // namespace serial
