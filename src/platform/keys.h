// Keys as the PC BIOS reports them: a character code and a scan code. An
// extended key has character code 0.
#pragma once

#include <cstdint>

namespace platform {

struct Key {
    uint8_t ch = 0;
    uint8_t scan = 0;
    bool operator==(const Key&) const = default;
};

// BIOS shift flags.
inline constexpr uint8_t kShiftRight = 0x01;
inline constexpr uint8_t kShiftLeft = 0x02;
inline constexpr uint8_t kCtrl = 0x04;
inline constexpr uint8_t kAlt = 0x08;
inline constexpr uint8_t kScrollLock = 0x10;
inline constexpr uint8_t kNumLock = 0x20;
inline constexpr uint8_t kCapsLock = 0x40;
inline constexpr uint8_t kInsert = 0x80;

namespace scan {
inline constexpr uint8_t Esc = 1, Backspace = 14, Tab = 15, Enter = 28;
// The letter keys: Alt with a letter reports the letter key's code and
// character 0 (the menus' accelerators and titles are named by them).
inline constexpr uint8_t A = 30, B = 48, C = 46, D = 32, E = 18, F = 33, G = 34, H = 35, I = 23,
                         J = 36, K = 37, L = 38, M = 50, N = 49, O = 24, P = 25, Q = 16, R = 19,
                         S = 31, T = 20, U = 22, V = 47, W = 17, X = 45, Y = 21, Z = 44;
// Main-block keys whose code a Ctrl or Alt combination reports: the '2'
// key (Ctrl-@, NUL), the '[' key (Ctrl-[), the space bar.
inline constexpr uint8_t Key2 = 3, LeftBracket = 26, Space = 57;
inline constexpr uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66,
                         F9 = 67, F10 = 68;
inline constexpr uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Center = 76, Right = 77,
                         End = 79, Down = 80, PgDn = 81, Ins = 82, Del = 83;
inline constexpr uint8_t ShiftF1 = 84, CtrlF1 = 94, AltF1 = 104;  // ..+9 for F10
inline constexpr uint8_t CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPgDn = 118,
                         CtrlHome = 119, CtrlPgUp = 132;
inline constexpr uint8_t Alt1 = 120;  // Alt-1..Alt-9 = 120..128, Alt-0 = 129
inline constexpr uint8_t Alt0 = 129, AltMinus = 130, AltEquals = 131;
inline constexpr uint8_t F11 = 133, F12 = 134;
// No BIOS code: text the terminal pasted (bracketed paste) arrives as this
// key with character 0, its text from Console::take_paste().
inline constexpr uint8_t Paste = 250;
// Keypad keys that DOS reports with their own codes when Num Lock is off.
inline constexpr uint8_t KeypadMinus = 74, KeypadPlus = 78, KeypadStar = 55;
// The enhanced keyboard's further extended codes.
inline constexpr uint8_t ShiftF11 = 135, ShiftF12 = 136, CtrlF11 = 137, CtrlF12 = 138,
                         AltF11 = 139, AltF12 = 140;
inline constexpr uint8_t CtrlUp = 141, CtrlCenter = 143, CtrlDown = 145, CtrlIns = 146,
                         CtrlDel = 147, CtrlTab = 148;
inline constexpr uint8_t AltHome = 151, AltUp = 152, AltPgUp = 153, AltLeft = 155,
                         AltRight = 157, AltEnd = 159, AltDown = 160, AltPgDn = 161,
                         AltIns = 162, AltDel = 163, AltTab = 165;
// Keypad Enter and keypad '/' carry 0xE0 where the main keys carry 28 and 53.
inline constexpr uint8_t KeypadEnter = 224, KeypadSlash = 224;
// The PC keypad has no comma; the DEC keypad's comma gets the code of the
// Brazilian keyboard's keypad separator.
inline constexpr uint8_t KeypadComma = 126;
}  // namespace scan

// Keypad keys as the BIOS reports them with Num Lock on: the character with
// the key's own scan code, so ('7', 71) is keypad 7 and ('7', 8) the top row.
// Keypad Enter is (13, 224), keypad '-' ('-', 74), '.' ('.', 83), ','
// (',', 126). The Alt combinations the VT keypad sits on (Alt-0..Alt-9,
// Alt-minus, Alt-A for comma, Alt-X for period, Alt-equals for Enter) for
// such a key, so a real keypad can drive the VT application keypad; 0 when
// the key is not one of those keypad keys.
uint8_t keypad_vt_scan(Key k);
// The pair of keypad digit d (0..9).
Key keypad_digit(int d);

// Scan code of Alt plus a letter ('a'..'z', either case); 0 for others.
uint8_t alt_letter_scan(char letter);
// The letter of an Alt-letter scan code, lower case; 0 when none.
char letter_of_alt_scan(uint8_t scan);

// Scan code the BIOS gives an ordinary character key (for the pair of a typed
// character); 0 when the character has no key of its own.
uint8_t scan_of_char(uint8_t ch);

}  // namespace platform
