/*
 * Feeds bytes through one libtelnet state machine and collects what it produces in strings the
 * caller supplies. Each public call lends its output strings through wire_ (decode also data_),
 * runs libtelnet, which calls event() back before returning, then clears the pointers. Bytes to
 * send reach the wire string through event(), while received data passes through take_data(),
 * which removes the NUL padding after a CR. If telnet_init gave no state, these calls append
 * nothing.
 */
#include "serial/telnet_codec.h"

#include <libtelnet.h>

#include "serial/port_map.h"

namespace serial {
namespace {

// The window size a telnet host is told (NAWS): the terminal area, rows 1
// to 24 of the 80-column screen, whatever the console's size.
constexpr uint8_t kWindowCols = 80;
constexpr uint8_t kWindowRows = 24;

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

void TelnetCodec::start(std::string* wire) {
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

void TelnetCodec::encode(const uint8_t* p, size_t n, std::string* wire) {
    if (!telnet_) return;
    wire_ = wire;
    telnet_send(telnet_, reinterpret_cast<const char*>(p), n);
    wire_ = nullptr;
}

void TelnetCodec::send_break(std::string* wire) {
    if (!telnet_) return;
    wire_ = wire;
    telnet_iac(telnet_, TELNET_BREAK);
    wire_ = nullptr;
}

// Needs both strings, since received bytes can bring data and also make libtelnet queue
// negotiation answers.
void TelnetCodec::decode(const char* p, size_t n, std::string* data, std::string* wire) {
    if (!telnet_) return;
    wire_ = wire;
    data_ = data;
    telnet_recv(telnet_, p, n);
    wire_ = nullptr;
    data_ = nullptr;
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
            if (self->wire_) self->wire_->append(ev->data.buffer, ev->data.size);
            break;
        case TELNET_EV_DO:
            // libtelnet has answered WILL; the size follows at once.
            if (ev->neg.telopt == TELNET_TELOPT_NAWS) {
                // NAWS carries width then height, each as two bytes with the high one first: 0,
                // 80, 0, 24.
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
