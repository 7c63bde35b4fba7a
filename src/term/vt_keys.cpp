// The terminal keys: PC keys to the DEC cursor keys, PF keys and keypad,
// the editing keys (Home, Ins, End, PgUp, PgDn), and the two VT102 printer
// keys.
#include <string>

#include "platform/keys.h"
#include "term/vt.h"

namespace {

enum class KeyKind : uint8_t { Cursor, Pf, Keypad, Edit };

struct KeyDef {
    uint8_t scan;
    KeyKind kind;
    char final;    // after the prefix (cursor, PF, application keypad); an edit key's number
    char numeric;  // numeric keypad character
};

namespace sc = platform::scan;

constexpr uint8_t alt_f(int n) { return static_cast<uint8_t>(sc::AltF1 + n - 1); }
constexpr uint8_t alt_digit(int d) {
    return d == 0 ? sc::Alt0 : static_cast<uint8_t>(sc::Alt1 + d - 1);
}

// The cursor keys, Alt-F1..F4 for PF1..PF4, and the keypad on Alt-0..Alt-9,
// Alt-minus, Alt-A (comma), Alt-X (period) and Alt-equals (Enter).
constexpr KeyDef kKeys[] = {
    {sc::Up, KeyKind::Cursor, 'A', 0},        {sc::Down, KeyKind::Cursor, 'B', 0},
    {sc::Right, KeyKind::Cursor, 'C', 0},     {sc::Left, KeyKind::Cursor, 'D', 0},
    {alt_f(1), KeyKind::Pf, 'P', 0},          {alt_f(2), KeyKind::Pf, 'Q', 0},
    {alt_f(3), KeyKind::Pf, 'R', 0},          {alt_f(4), KeyKind::Pf, 'S', 0},
    {alt_digit(1), KeyKind::Keypad, 'q', '1'}, {alt_digit(2), KeyKind::Keypad, 'r', '2'},
    {alt_digit(3), KeyKind::Keypad, 's', '3'}, {alt_digit(4), KeyKind::Keypad, 't', '4'},
    {alt_digit(5), KeyKind::Keypad, 'u', '5'}, {alt_digit(6), KeyKind::Keypad, 'v', '6'},
    {alt_digit(7), KeyKind::Keypad, 'w', '7'}, {alt_digit(8), KeyKind::Keypad, 'x', '8'},
    {alt_digit(9), KeyKind::Keypad, 'y', '9'}, {alt_digit(0), KeyKind::Keypad, 'p', '0'},
    {sc::AltMinus, KeyKind::Keypad, 'm', '-'}, {sc::A, KeyKind::Keypad, 'l', ','},
    {sc::X, KeyKind::Keypad, 'n', '.'},        {sc::AltEquals, KeyKind::Keypad, 'M', '\r'},
    // The editing keys as a Linux host's terminfo and readline know them
    // for vt102 and the Linux console: ESC [ n ~.
    {sc::Home, KeyKind::Edit, '1', 0},        {sc::Ins, KeyKind::Edit, '2', 0},
    {sc::End, KeyKind::Edit, '4', 0},         {sc::PgUp, KeyKind::Edit, '5', 0},
    {sc::PgDn, KeyKind::Edit, '6', 0},
};

constexpr uint8_t kAltF5 = alt_f(5), kAltF6 = alt_f(6);

// Xterm's own keys, as its terminfo entry lists them: the editing keys,
// F11 (F1..F10 are the macro keys, F12 the menu bar), Shift-Tab, and the
// cursor keys with Ctrl or Shift.
struct XtermKey {
    uint8_t scan;
    const char* sent;
};
constexpr XtermKey kXtermKeys[] = {
    {sc::F11, "\033[23~"},      {sc::Tab, "\033[Z"},
    {sc::CtrlUp, "\033[1;5A"}, {sc::CtrlDown, "\033[1;5B"}, {sc::CtrlRight, "\033[1;5C"},
    {sc::CtrlLeft, "\033[1;5D"}, {sc::CtrlHome, "\033[1;5H"}, {sc::CtrlEnd, "\033[1;5F"},
};

// Home and End as the cursor keys' mode says, the other editing keys, and
// the Shift forms of them all and of the cursor keys; nullptr for a key that
// is none of them.
const char* xterm_cursor_key(uint8_t scan, bool shifted, bool cursor_keys) {
    struct Move {
        uint8_t scan;
        const char *plain, *app, *shift;
    };
    static constexpr Move kMoves[] = {
        {sc::Up, nullptr, nullptr, "\033[1;2A"},    {sc::Down, nullptr, nullptr, "\033[1;2B"},
        {sc::Right, nullptr, nullptr, "\033[1;2C"}, {sc::Left, nullptr, nullptr, "\033[1;2D"},
        {sc::Home, "\033[H", "\033OH", "\033[1;2H"}, {sc::End, "\033[F", "\033OF", "\033[1;2F"},
        {sc::Ins, "\033[2~", "\033[2~", "\033[2;2~"},  {sc::Del, "\033[3~", "\033[3~", "\033[3;2~"},
        {sc::PgUp, "\033[5~", "\033[5~", "\033[5;2~"}, {sc::PgDn, "\033[6~", "\033[6~", "\033[6;2~"},
    };
    for (const Move& m : kMoves) {
        if (m.scan != scan) continue;
        if (shifted) return m.shift;
        return cursor_keys ? m.app : m.plain;
    }
    return nullptr;
}

}  // namespace

int VtInterp::key(uint8_t scan, uint8_t shift) {
    if (xterm_ && ansi_) {
        const bool shifted = (shift & (platform::kShiftLeft | platform::kShiftRight)) != 0;
        if (const char* s = xterm_cursor_key(scan, shifted, cursor_keys_)) {
            send(s);
            return 0;
        }
        for (const XtermKey& k : kXtermKeys)
            if (k.scan == scan) {
                send(k.sent);
                return 0;
            }
    }
    if (scan == sc::Del) {
        send("\x7f");
        return 0;
    }
    if (scan == kAltF5) {
        auto_print_ = !auto_print_;
        if (!auto_print_ && !print_ctrl_) end_job();
        return 0;
    }
    if (scan == kAltF6) {
        print_screen(true);
        return 0;
    }
    for (const KeyDef& k : kKeys) {
        if (k.scan != scan) continue;
        std::string prefix;
        switch (k.kind) {
            case KeyKind::Cursor:
                prefix = ansi_ ? (cursor_keys_ ? "\033O" : "\033[") : "\033";
                break;
            case KeyKind::Pf: prefix = ansi_ ? "\033O" : "\033"; break;
            case KeyKind::Edit:
                // A VT52 has no such keys.
                if (ansi_) send(std::string("\033[") + k.final + "~");
                return 0;
            case KeyKind::Keypad:
                if (!keypad_app_) {
                    send(std::string(1, k.numeric));
                    return 0;
                }
                prefix = ansi_ ? "\033O" : "\033?";
                break;
        }
        send(prefix + k.final);
        return 0;
    }
    return 1;
}
