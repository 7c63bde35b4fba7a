// The terminal keys: PC keys to the DEC cursor keys, PF keys and keypad,
// and the two VT102 printer keys.
#include <string>

#include "term/vt.h"

namespace {

enum class KeyKind : uint8_t { Cursor, Pf, Keypad };

struct KeyDef {
    uint8_t scan;
    KeyKind kind;
    // For the keypad this applies in application mode; in numeric mode the other character is sent
    // alone.
    char final;    // after the prefix (cursor, PF, application keypad)
    char numeric;  // numeric keypad character
};

constexpr KeyDef kKeys[] = {
    {72, KeyKind::Cursor, 'A', 0},  {80, KeyKind::Cursor, 'B', 0},
    {77, KeyKind::Cursor, 'C', 0},  {75, KeyKind::Cursor, 'D', 0},
    {104, KeyKind::Pf, 'P', 0},     {105, KeyKind::Pf, 'Q', 0},
    {106, KeyKind::Pf, 'R', 0},     {107, KeyKind::Pf, 'S', 0},
    {120, KeyKind::Keypad, 'q', '1'}, {121, KeyKind::Keypad, 'r', '2'},
    {122, KeyKind::Keypad, 's', '3'}, {123, KeyKind::Keypad, 't', '4'},
    {124, KeyKind::Keypad, 'u', '5'}, {125, KeyKind::Keypad, 'v', '6'},
    {126, KeyKind::Keypad, 'w', '7'}, {127, KeyKind::Keypad, 'x', '8'},
    {128, KeyKind::Keypad, 'y', '9'}, {129, KeyKind::Keypad, 'p', '0'},
    {130, KeyKind::Keypad, 'm', '-'}, {30, KeyKind::Keypad, 'l', ','},
    {45, KeyKind::Keypad, 'n', '.'},  {131, KeyKind::Keypad, 'M', '\r'},
};

constexpr uint8_t kDel = 83, kAltF5 = 108, kAltF6 = 109;

}  // namespace

// Returns 1 without sending anything when the scan code is not in the table, so the caller can
// treat the key as its own.
int VtInterp::key(uint8_t scan) {
    if (scan == kDel) {
        send("\x7f");
        return 0;
    }
    if (scan == kAltF5) {
        auto_print_ = !auto_print_;
        // The print job ends once neither printer mode is on; printer controller mode may still be
        // using it.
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
                // Cursor up sends ESC O A in application mode, ESC [ A in normal mode and ESC A in
                // VT52 syntax, where the mode has no effect.
                prefix = ansi_ ? (cursor_keys_ ? "\033O" : "\033[") : "\033";
                break;
            case KeyKind::Pf: prefix = ansi_ ? "\033O" : "\033"; break;
            case KeyKind::Keypad:
                // Numeric mode sends the bare character in either syntax. In application mode the
                // '7' key sends ESC O w, or ESC ? w under VT52.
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
