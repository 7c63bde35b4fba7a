/*
 * Maps a recognised key, given as a name, a character code or a raw byte, to a BIOS character and
 * scan pair or a special action. Named keys index a table with one scan code per modifier state.
 * Character codes take the Alt rules first, then the Ctrl rules, then the plain byte rules, and
 * draw most scan codes from scan_of_char. Where modifiers are passed in, the shift flag is set
 * last, on the finished event. No state is kept between calls, and the caller's length goes into
 * each result unchanged.
 */
#include "platform/keydecode_keys.h"

#include "platform/keys.h"

namespace platform::keydecode {
namespace {

// Rows must stay in the order of enum Named, because named_key indexes the table by that value.
struct Codes {
    uint8_t plain, shift, ctrl, alt;
};

// Enhanced-keyboard codes of the named keys; Shift leaves the cursor keys as
// they are (the shift flags tell them apart on a PC).
constexpr Codes kCodes[NamedCount] = {
    {scan::Up, scan::Up, scan::CtrlUp, scan::AltUp},
    {scan::Down, scan::Down, scan::CtrlDown, scan::AltDown},
    {scan::Left, scan::Left, scan::CtrlLeft, scan::AltLeft},
    {scan::Right, scan::Right, scan::CtrlRight, scan::AltRight},
    {scan::Home, scan::Home, scan::CtrlHome, scan::AltHome},
    {scan::End, scan::End, scan::CtrlEnd, scan::AltEnd},
    {scan::PgUp, scan::PgUp, scan::CtrlPgUp, scan::AltPgUp},
    {scan::PgDn, scan::PgDn, scan::CtrlPgDn, scan::AltPgDn},
    {scan::Ins, scan::Ins, scan::CtrlIns, scan::AltIns},
    {scan::Del, scan::Del, scan::CtrlDel, scan::AltDel},
    {scan::Center, scan::Center, scan::CtrlCenter, scan::Center},
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},  {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110}, {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113},
    {scan::F11, scan::ShiftF11, scan::CtrlF11, scan::AltF11},
    {scan::F12, scan::ShiftF12, scan::CtrlF12, scan::AltF12},
};

// Either bit counts as Alt, so modifier values 2, 8 and 10 all give true.
bool has_alt(unsigned mods) { return (mods & (kModAlt | kModMeta)) != 0; }

// Shift-Up has the same scan code as Up (72), so this flag is what tells them apart. Results other
// than key presses pass through unchanged.
DecodedInput with_shift(DecodedInput d, unsigned mods) {
    if (d.action == DecodedInput::Event && d.event.kind == InputEvent::KeyPress)
        d.event.with_shift = (mods & kModShift) != 0;
    return d;
}

}  // namespace

// k must be below NamedCount; the table index is not checked.
DecodedInput named_key(Named k, unsigned mods, size_t length) {
    bool alt = has_alt(mods);
    // With Shift or Ctrl held, F12 is an ordinary table key: Ctrl-F12 gives 138, Alt-Shift-F12
    // gives 140.
    if (k == F12 && (mods & (kModShift | kModCtrl)) == 0) {
        DecodedInput d;
        d.length = length;
        if (alt) {
            d.action = DecodedInput::ToggleScrollLock;
        } else {
            d.action = DecodedInput::Event;
            d.event = {InputEvent::AltTap, {}, true, 0, 0};
        }
        return d;
    }
    const Codes& c = kCodes[k];
    // One code has to stand for all modifiers, so Alt beats Ctrl and Ctrl beats Shift:
    // Ctrl-Shift-Left gives 115, Ctrl-Alt-Left 155.
    uint8_t s = alt ? c.alt : (mods & kModCtrl) ? c.ctrl : (mods & kModShift) ? c.shift : c.plain;
    return with_shift(key_event({0, s}, alt, length), mods);
}

// The switch must come before the Ctrl-letter range: 13 is also Ctrl-M and would otherwise report
// the letter's scan 50 instead of Enter's 28.
DecodedInput alt_byte(uint8_t b, size_t length) {
    switch (b) {
        case 27: return key_event({0, scan::Esc}, true, length);
        case 13: case 10: return key_event({0, scan::Enter}, true, length);
        case 8: case 127: return key_event({0, scan::Backspace}, true, length);
        case 9: return key_event({0, scan::AltTab}, true, length);
        case ' ': return key_event({' ', scan::Space}, true, length);
        case 0: return key_event({0, scan::Key2}, true, length);
        default: break;
    }
    if (b >= 1 && b <= 26) return key_event({0, alt_letter_scan(static_cast<char>('a' + b - 1))}, true, length);
    uint8_t s = scan_of_char(b);
    // Digit keys 1 to 9 have scans 2 to 10, so '3' (scan 4) becomes 120 + 4 - 2 = 122. '#' shares
    // that key and gives the same code.
    if (s >= 2 && s <= 10) return key_event({0, static_cast<uint8_t>(scan::Alt1 + s - 2)}, true, length);
    if (s == 11) return key_event({0, scan::Alt0}, true, length);
    if (s == 12) return key_event({0, scan::AltMinus}, true, length);
    if (s == 13) return key_event({0, scan::AltEquals}, true, length);
    if (s != 0) return key_event({0, s}, true, length);  // letters and punctuation keep their scan
    return ignored(length);
}

// NUL needs its own case because scan_of_char returns 0 for it. DEL is reported as character 8,
// like BS.
DecodedInput plain_byte(uint8_t b, size_t length) {
    if (b == 0) return key_event({0, scan::Key2}, false, length);
    if (b == 127 || b == 8) return key_event({8, scan::Backspace}, false, length);
    return key_event({b, scan_of_char(b)}, false, length);
}

namespace {

DecodedInput unshifted_char_key(uint32_t code, unsigned mods, size_t length) {
    if (code > 127) return ignored(length);  // not for the PC keyboard's keys
    auto b = static_cast<uint8_t>(code);
    if (has_alt(mods)) return alt_byte(b, length);
    if (mods & kModCtrl) {
        // Ctrl-C becomes byte 3 and then (3, 46). Ctrl-H, Ctrl-I and Ctrl-M come out as the
        // Backspace, Tab and Enter pairs.
        if (b >= 'a' && b <= 'z') return plain_byte(static_cast<uint8_t>(b - 'a' + 1), length);
        if (b >= 'A' && b <= 'Z') return plain_byte(static_cast<uint8_t>(b - 'A' + 1), length);
        switch (b) {
            // The scan code keeps Ctrl-Enter (10, 28) apart from Ctrl-J (10, 36).
            case 13: return key_event({10, scan::Enter}, false, length);
            case 9: return key_event({0, scan::CtrlTab}, false, length);
            case 127: case 8: return key_event({127, scan::Backspace}, false, length);
            case '2': case '@': case ' ': return key_event({0, scan::Key2}, false, length);
            case '6': case '^': return plain_byte(0x1E, length);
            case '-': case '_': return plain_byte(0x1F, length);
            // Same character as Esc, but with scan 26 instead of 1.
            case '[': return key_event({27, scan::LeftBracket}, false, length);
            case '\\': return plain_byte(0x1C, length);
            case ']': return plain_byte(0x1D, length);
            // Other characters ignore Ctrl: Ctrl-1 is reported as ('1', 2).
            default: break;
        }
    }
    if ((mods & kModShift) && b == 9) return key_event({0, scan::Tab}, false, length);
    if (b == 27) return key_event({27, scan::Esc}, false, length);
    return plain_byte(b, length);
}

}  // namespace

DecodedInput char_key(uint32_t code, unsigned mods, size_t length) {
    return with_shift(unshifted_char_key(code, mods, length), mods);
}

}  // namespace platform::keydecode
