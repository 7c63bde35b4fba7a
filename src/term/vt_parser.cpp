#include "term/vt_parser.h"

#include <algorithm>

namespace {

constexpr int kEsc = 27, kCan = 24, kSub = 26, kDel = 127;

// Reads the next byte that is not a control character: controls are
// executed on the way (DEL is ignored), CAN and SUB end the sequence and ESC
// restarts it. Returns the byte, or sets `end` and returns -1.
int next_graphic(const std::function<int()>& next, VtEvents& ev, SeqEnd& end) {
    for (;;) {
        int c = next();
        if (c < 0) {
            end = SeqEnd::TimedOut;
            return -1;
        }
        if (c == kEsc) {
            end = SeqEnd::NewEsc;
            return -1;
        }
        if (c == kCan || c == kSub) {
            end = SeqEnd::Done;
            return -1;
        }
        if (c == kDel) continue;
        if (c < 0x20) {
            ev.control(static_cast<uint8_t>(c));
            continue;
        }
        return c;
    }
}

SeqEnd read_csi(const std::function<int()>& next, VtEvents& ev, const CsiLimits& limits) {
    CsiParams p;
    int digits = 0;
    int params = 1;  // parameters ("; " separated), sub-parameters not counted
    bool ignoring = false;
    for (int n = 0; n <= kVtMaxIgnored; ++n) {
        SeqEnd end = SeqEnd::Done;
        int c = next_graphic(next, ev, end);
        if (c < 0) return end;
        if (c >= 0x40) {  // final byte
            if (!ignoring) ev.csi(p, static_cast<uint8_t>(c));
            return SeqEnd::Done;
        }
        if (ignoring) continue;
        int& v = p.value[p.count - 1];
        if (c >= '0' && c <= '9') {
            if (p.intermediate != 0) {
                ignoring = true;  // a parameter after an intermediate
            } else if (limits.xterm) {
                v = std::min(v * 10 + (c - '0'), CsiParams::kMaxValue);
            } else if (digits == CsiParams::kMaxDigits) {
                ignoring = true;  // over-long parameter
            } else {
                v = v * 10 + (c - '0');
                ++digits;
            }
        } else if (c == ';' || c == ':') {
            if (c == ';' && params == limits.params) {
                ignoring = true;  // too many parameters
                continue;
            }
            if (p.count == CsiParams::kStore || p.intermediate != 0) {
                ignoring = true;  // too many entries
                continue;
            }
            if (c == ':') p.sub |= 1u << p.count;
            else ++params;
            p.value[p.count++] = 0;
            digits = 0;
        } else if (c == '?') {
            p.private_flag = true;
        } else if (limits.xterm && c >= 0x3C && c <= 0x3E && p.marker == 0) {
            p.marker = static_cast<uint8_t>(c);  // "<", "=", ">"
        } else if (limits.xterm && c >= 0x20 && c <= 0x2F && p.intermediate == 0) {
            p.intermediate = static_cast<uint8_t>(c);
        } else {
            ignoring = true;  // intermediates and other markers: not ours
        }
    }
    ev.csi_cut();
    return SeqEnd::Done;
}

}  // namespace

SeqEnd vt_read_escape(const std::function<int()>& next, VtEvents& ev, const CsiLimits& limits) {
    SeqEnd end = SeqEnd::Done;
    int c = next_graphic(next, ev, end);
    if (c < 0) return end;
    if (c == '[') return read_csi(next, ev, limits);
    // "(", ")" and "#" take one argument; the other intermediates (the G2
    // and G3 designations, "%", " ") are read with theirs and dropped.
    if (c >= 0x20 && c <= 0x2F) {
        int arg = next_graphic(next, ev, end);
        if (arg < 0) return end;
        ev.esc2(static_cast<uint8_t>(c), static_cast<uint8_t>(arg));
        return SeqEnd::Done;
    }
    ev.esc(static_cast<uint8_t>(c));
    return SeqEnd::Done;
}

SeqEnd vt52_read_escape(const std::function<int()>& next, VtEvents& ev) {
    SeqEnd end = SeqEnd::Done;
    int c = next_graphic(next, ev, end);
    if (c < 0) return end;
    if (c == 'Y') {
        int row = next_graphic(next, ev, end);
        if (row < 0) return end;
        int col = next_graphic(next, ev, end);
        if (col < 0) return end;
        ev.vt52_cup(static_cast<uint8_t>(row), static_cast<uint8_t>(col));
        return SeqEnd::Done;
    }
    ev.vt52(static_cast<uint8_t>(c));
    return SeqEnd::Done;
}

SgrColour sgr_colour_at(const CsiParams& p, int i, int* next) {
    SgrColour c;
    auto level = [](int v) { return std::clamp(v, 0, 255); };
    if (p.is_sub(i + 1)) {
        // Joined by ":": everything joined belongs to this colour.
        *next = sgr_skip_subs(p, i);
        const int subs = *next - i - 1;
        if (p.value[i + 1] == 5 && subs >= 2) {
            c.kind = SgrColour::Indexed;
            c.index = level(p.value[i + 2]);
        } else if (p.value[i + 1] == 2 && subs >= 4) {
            const int at = subs >= 5 ? i + 3 : i + 2;  // past the colour space
            c.kind = SgrColour::Direct;
            c.r = level(p.value[at]);
            c.g = level(p.value[at + 1]);
            c.b = level(p.value[at + 2]);
        }
        return c;
    }
    // Joined by ";": the form says how many of the next entries it takes.
    const int form = i + 1 < p.count ? p.value[i + 1] : -1;
    if (form == 5 && i + 2 < p.count) {
        c.kind = SgrColour::Indexed;
        c.index = level(p.value[i + 2]);
        *next = i + 3;
    } else if (form == 2 && i + 4 < p.count) {
        c.kind = SgrColour::Direct;
        c.r = level(p.value[i + 2]);
        c.g = level(p.value[i + 3]);
        c.b = level(p.value[i + 4]);
        *next = i + 5;
    } else {
        *next = p.count;  // a form cut short or unknown: the rest is its
    }
    return c;
}
