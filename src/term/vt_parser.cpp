#include "term/vt_parser.h"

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

SeqEnd read_csi(const std::function<int()>& next, VtEvents& ev) {
    CsiParams p;
    int digits = 0;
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
        if (c >= '0' && c <= '9') {
            if (digits == CsiParams::kMaxDigits) {
                ignoring = true;  // over-long parameter
                continue;
            }
            p.value[p.count - 1] = p.value[p.count - 1] * 10 + (c - '0');
            ++digits;
        } else if (c == ';') {
            if (p.count == CsiParams::kMax) {
                ignoring = true;  // too many parameters
                continue;
            }
            ++p.count;
            digits = 0;
        } else if (c == '?') {
            p.private_flag = true;
        } else {
            ignoring = true;  // intermediates and other markers: not ours
        }
    }
    return SeqEnd::Done;
}

}  // namespace

SeqEnd vt_read_escape(const std::function<int()>& next, VtEvents& ev) {
    SeqEnd end = SeqEnd::Done;
    int c = next_graphic(next, ev, end);
    if (c < 0) return end;
    if (c == '[') return read_csi(next, ev);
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
