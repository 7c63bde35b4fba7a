// The Send-Init exchange, attribute packets, file dates and names.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "xfer/kermit_proto.h"
#include "xfer/xfer_env.h"

namespace kermit {
namespace {

bool prefix_char(int c) { return (c >= 33 && c <= 63) || (c >= 97 && c <= 126); }
bool parity_on(char parity) { return parity == 'E' || parity == 'O'; }

// Decimal digits of s[from, to) as a number, saturating; non-digits stop it.
long long parse_num(const std::string& s, size_t from, size_t to) {
    long long v = 0;
    for (size_t i = from; i < to && i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) break;
        if (v > 100000000000000000LL) return v;  // absurd; stays absurd
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

}  // namespace

namespace {

bool offers_long(const KermitParams& p) { return kermit_long_accept(p) > 0; }
// On a slow line the long packets offered take about three quarters of a
// second each (never under 500 characters), and the window offered holds
// no more of them than the line carries in five seconds. A sender that
// hands a whole window to a line's buffers at once and times its ACKs from
// there (C-Kermit, whose time-out follows the round trips it sees, about
// 4 s at 9600 baud) would otherwise time out on packets never lost, only
// still queued behind 4000-character ones, and send them all again.
int long_offer(const KermitParams& p) {
    const int accept = kermit_long_accept(p);
    if (accept == 0 || p.line_cps <= 0) return accept;
    return std::min(accept, std::max(p.line_cps * 3 / 4, kLongDefault));
}
int window_offer(const KermitParams& p) {
    const int window = std::clamp(p.my_window, 1, kMyWindow);
    if (long_offer(p) == 0 || p.line_cps <= 0 || window <= 2) return window;
    const long fit = 5L * p.line_cps / (long_offer(p) + kLongHeader + 4);
    return static_cast<int>(std::clamp<long>(fit, 2, window));
}
bool offers_windows(const KermitParams& p) { return p.my_window > 1; }
bool offers_streaming(const KermitParams& p) {
    return p.stream_mode == KermitStreaming::On || (p.stream_mode == KermitStreaming::Auto && p.line_reliable);
}

}  // namespace

int kermit_send_init_data(const KermitParams& p, char parity, bool in_ack, uint8_t* out) {
    bool ebq = parity_on(parity) || (p.ebq_on && p.ebq != 'N');
    const int window = window_offer(p);
    out[0] = tochar(std::clamp(p.my_maxlx, 10, kMyMaxl));
    out[1] = tochar(kMyTime);
    out[2] = tochar(0);
    out[3] = ctl(0);
    out[4] = tochar(kMyEol);
    out[5] = kMyQctl;
    out[6] = ebq ? ((in_ack && p.ebq_on) ? p.ebq : kMyQbin) : 'Y';
    out[7] = static_cast<uint8_t>('0' + (in_ack ? p.chk_adopted : p.chk_req));
    // In the ACK the repeat prefix echoes the one adopted, so both sides use
    // the same one (or, with repeat off, the offer cannot match theirs).
    out[8] = (in_ack && p.rpt_on) ? p.rpt : kMyRept;
    out[9] = tochar(kCapAttr | (offers_windows(p) ? kCapWindows : 0) | (offers_long(p) ? kCapLong : 0));
    out[10] = tochar(offers_windows(p) ? window : 0);
    // In the ACK, streaming is offered only when it was agreed.
    const bool stream = in_ack ? p.streaming : offers_streaming(p);
    if (!offers_long(p) && !stream) return 11;
    const int maxlx = offers_long(p) ? long_offer(p) : 0;
    out[11] = tochar(maxlx / 95);
    out[12] = tochar(maxlx % 95);
    out[13] = '0';  // no checkpointing
    out[14] = out[15] = out[16] = '_';
    out[17] = tochar(kWhatamiFlag | (stream ? kWhatamiStream : 0));
    return 18;
}

void kermit_adopt_init(KermitParams& p, char parity, bool as_sender, const uint8_t* d, int len) {
    auto field = [&](int i) -> int { return i < len ? d[i] : -1; };
    int maxl = len > 0 ? unchar(d[0]) : -1;
    p.spsiz = (maxl < 10 || maxl > kMyMaxl) ? kMyMaxl : maxl;
    p.spsiz = std::min(p.spsiz, std::max(p.my_maxlx, 10));
    int t = len > 1 ? unchar(d[1]) : -1;
    // A time-out of 0 (the other side waits for ever) would make every
    // read here end at once; it takes the default like a missing one.
    p.timeout = t <= 0 ? 7 : t;
    p.npad = len > 2 ? std::clamp(unchar(d[2]), 0, kMaxPad) : 0;
    p.padc = len > 3 ? ctl(d[3]) : 0;
    int eol = len > 4 ? unchar(d[4]) : -1;
    p.seol = (eol >= 2 && eol <= 31) ? static_cast<uint8_t>(eol) : 13;
    p.rctl = len > 5 ? d[5] : '#';
    int qbin = field(6);
    if (prefix_char(qbin)) {
        p.ebq_on = true;
        p.ebq = static_cast<uint8_t>(qbin);
    } else if (qbin == 'Y' && (parity_on(parity) || p.ebq_on)) {
        p.ebq_on = true;
        if (!prefix_char(p.ebq)) p.ebq = kMyQbin;
    } else {
        p.ebq_on = false;
    }
    int chkt = field(7);
    p.chk_req = p.chk_adopted = (chkt >= '1' && chkt <= '3') ? chkt - '0' : 1;
    int rept = field(8);
    p.rpt_on = prefix_char(rept) && (!as_sender || rept == kMyRept);
    if (p.rpt_on) p.rpt = static_cast<uint8_t>(rept);
    int i = 9;
    int capas = len > i ? unchar(d[i]) : 0;
    // Bit 0 says another capability byte follows; WINDO comes after the last.
    while (i < len && (unchar(d[i]) & 1)) ++i;
    ++i;
    int mine = kCapAttr | (offers_windows(p) ? kCapWindows : 0) | (offers_long(p) ? kCapLong : 0);
    int common = std::max(capas, 0) & mine;
    p.attr = common & kCapAttr;
    int win = len > i ? unchar(d[i]) : 0;
    p.window = std::min({win, kMyWindow, window_offer(p)});
    p.windows = (common & kCapWindows) && p.window >= 1;
    if (!p.windows) p.window = 0;
    // Long packets: the length they take (none named: 500), never more
    // than I take myself; only with the 16-bit CRC, since a one- or
    // two-character check misses too much in thousands of characters.
    p.long_len = 0;
    if (common & kCapLong) {
        int x1 = len > i + 1 ? unchar(d[i + 1]) : -1;
        int x2 = len > i + 2 ? unchar(d[i + 2]) : -1;
        int maxlx = (x1 < 0 || x1 > 94 || x2 < 0 || x2 > 94) ? 0 : x1 * 95 + x2;
        if (maxlx == 0) maxlx = kLongDefault;
        maxlx = std::min(maxlx, kermit_long_accept(p));
        if (maxlx > kMaxLen && p.chk_adopted == 3) p.long_len = maxlx;
    }
    // Streaming: both sides say so in WHATAMI (its flag bit set).
    int whatami = len > i + 7 ? unchar(d[i + 7]) : -1;
    p.streaming = offers_streaming(p) && whatami >= 0 && (whatami & kWhatamiFlag) && (whatami & kWhatamiStream);
}

int kermit_build_attrs(long long length, const std::string& date, int limit, std::string out[2]) {
    std::string digits = std::to_string(std::max(length, 0LL));
    std::string len_item = "1";
    len_item += static_cast<char>(tochar(static_cast<int>(digits.size())));
    len_item += digits;
    std::string date_item = "#";
    date_item += static_cast<char>(tochar(static_cast<int>(date.size())));
    date_item += date;
    if (static_cast<int>(len_item.size() + date_item.size()) <= limit) {
        out[0] = len_item + date_item;
        return 1;
    }
    out[0] = len_item;
    out[1] = date_item;
    return 2;
}

void kermit_parse_attrs(const uint8_t* d, int len, KermitAttrs& a) {
    int i = 0;
    while (i + 1 < len) {
        uint8_t tag = d[i];
        int n = std::max(unchar(d[i + 1]), 0);
        i += 2;
        n = std::min(n, len - i);
        std::string v(reinterpret_cast<const char*>(d + i), static_cast<size_t>(n));
        i += n;
        if (tag == '1') {
            a.length = parse_num(v, 0, v.size());
        } else if (tag == '!' && a.length < 0) {
            long long k = parse_num(v, 0, v.size());
            a.length = k > (1LL << 50) ? k : (k + 1) * 1024;
        } else if (tag == '#') {
            a.date = v;
        }
    }
}

namespace {

// v in decimal, zero-padded to width digits.
std::string padded(int v, size_t width) {
    std::string s = std::to_string(v);
    if (v >= 0 && s.size() < width) s.insert(0, width - s.size(), '0');
    return s;
}

}  // namespace

std::string kermit_format_date(const XferTime& t) {
    return padded(t.year, 4) + padded(t.month, 2) + padded(t.day, 2) + " " + padded(t.hour, 2) + ":" +
           padded(t.minute, 2) + ":" + padded(t.second, 2);
}

bool kermit_dos_stamp(const std::string& text, uint16_t* dos_date, uint16_t* dos_time) {
    size_t blank = text.find(' ');
    std::string date = text.substr(0, blank);
    std::string time = blank == std::string::npos ? "" : text.substr(blank + 1);
    if (date.size() <= 5) return false;
    size_t n = date.size();
    long long day = parse_num(date, n - 2, n);
    long long month = parse_num(date, n - 4, n - 2);
    long long year = parse_num(date, 0, n - 4);
    if (year < 1900) year += 1900;
    if (day == 0 || month == 0) return false;
    if (year < 1980) year = 1980;
    long long h = 0, m = 0, s = 0;
    if (time.size() == 8) {
        h = parse_num(time, 0, 2);
        m = parse_num(time, 3, 5);
        s = parse_num(time, 6, 8);
    } else if (time.size() == 5) {
        h = parse_num(time, 0, 2);
        m = parse_num(time, 3, 5);
    } else if (time.size() == 2) {
        h = parse_num(time, 0, 2);
    }
    // The words keep what DOS would store: 16 bits, fields overflowing
    // into their neighbours.
    *dos_date = static_cast<uint16_t>((day + 32 * month + 512 * ((year - 1980) & 0xffff)) & 0xffff);
    *dos_time = static_cast<uint16_t>((s / 2 + 32 * m + 2048 * h) & 0xffff);
    return true;
}

XferTime kermit_dos_time(uint16_t dos_date, uint16_t dos_time) {
    XferTime t;
    t.year = (dos_date >> 9) + 1980;
    t.month = (dos_date >> 5) & 15;
    t.day = dos_date & 31;
    t.hour = dos_time >> 11;
    t.minute = (dos_time >> 5) & 63;
    t.second = (dos_time & 31) * 2;
    return t;
}

namespace {

// Upper case for the names we send (the common form peers expect); a
// received name keeps its case (a Linux file name is case-sensitive) unless
// it is all capitals (kermit_local_name).
std::string convert_name(const std::string& in, bool slash_too, bool upper) {
    size_t cut = 0;
    for (size_t i = 0; i < in.size(); ++i)
        if (in[i] == ':' || in[i] == '\\' || (slash_too && in[i] == '/')) cut = i + 1;
    std::string out;
    if (cut < in.size() && in[cut] == '.') out.push_back('X');
    bool seen_dot = false;
    for (size_t i = cut; i < in.size(); ++i) {
        char c = in[i];
        if (c == '\0') break;
        if (upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (c == '~') c = 'X';
        if (c == '.') {
            if (seen_dot) c = 'X';
            seen_dot = true;
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace

std::string kermit_remote_name(const std::string& local) {
    // Local paths here are POSIX: "/" ends a directory part too.
    return convert_name(local, true, true);
}

std::string kermit_local_name(const std::string& received) {
    // A name with letters and no small one was capitalised by its sender
    // (as we and C-Kermit capitalise the names we send): it is stored in
    // small letters, as C-Kermit stores it. A name in mixed case keeps it.
    bool letters = false, small = false;
    for (char c : received) {
        letters = letters || std::isalpha(static_cast<unsigned char>(c));
        small = small || std::islower(static_cast<unsigned char>(c));
    }
    std::string name = received;
    if (letters && !small)
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string n = xfer_safe_name(convert_name(name, true, false));
    if (n.empty()) n.push_back('x');
    return n;
}

}  // namespace kermit
