/*
 * Converts between characters, BIOS scan codes and keypad keys by fixed tables and switches,
 * without any state. The letter table serves both directions: character to scan, and scan back to
 * letter. The keypad digit table builds digit pairs and also recognises them again when they are
 * mapped to Alt codes. A result of 0, or an empty Key from keypad_digit, means there is no match.
 */
#include "platform/keys.h"

#include <cctype>

namespace platform {
namespace {

// BIOS scan codes of the letter keys, a..z.
constexpr uint8_t kLetterScan[26] = {scan::A, scan::B, scan::C, scan::D, scan::E, scan::F, scan::G,
                                     scan::H, scan::I, scan::J, scan::K, scan::L, scan::M, scan::N,
                                     scan::O, scan::P, scan::Q, scan::R, scan::S, scan::T, scan::U,
                                     scan::V, scan::W, scan::X, scan::Y, scan::Z};

}  // namespace

uint8_t alt_letter_scan(char letter) {
    // The cast matters because std::tolower is undefined for negative values other than EOF, which
    // a signed char can hold.
    int c = std::tolower(static_cast<unsigned char>(letter));
    if (c < 'a' || c > 'z') return 0;
    return kLetterScan[c - 'a'];
}

// The table has no repeated scan codes, so at most one letter matches: 30 gives 'a'.
char letter_of_alt_scan(uint8_t s) {
    for (int i = 0; i < 26; ++i)
        if (kLetterScan[i] == s) return static_cast<char>('a' + i);
    return 0;
}

// Both characters of a key share one scan code. alt_byte relies on the top row being 2 to 13 to
// work out its Alt codes.
uint8_t scan_of_char(uint8_t ch) {
    if (std::isalpha(ch)) return alt_letter_scan(static_cast<char>(ch));
    // Ctrl-letters, except those with keys of their own (Backspace, Tab, Enter).
    if (ch >= 1 && ch <= 26 && ch != 8 && ch != 9 && ch != 13) return kLetterScan[ch - 1];
    switch (ch) {
        case 27: return scan::Esc;
        case 13: return scan::Enter;
        case 8: return scan::Backspace;
        case 9: return scan::Tab;
        case ' ': return scan::Space;
        case '1': case '!': return 2;
        case '2': case '@': return scan::Key2;
        case '3': case '#': return 4;
        case '4': case '$': return 5;
        case '5': case '%': return 6;
        case '6': case '^': return 7;
        case '7': case '&': return 8;
        case '8': case '*': return 9;
        case '9': case '(': return 10;
        case '0': case ')': return 11;
        case '-': case '_': return 12;
        case '=': case '+': return 13;
        case '[': case '{': return scan::LeftBracket;
        // This 27 is the key's scan code, unrelated to character 27, whose scan is 1.
        case ']': case '}': return 27;
        case ';': case ':': return 39;
        case '\'': case '"': return 40;
        case '`': case '~': return 41;
        case '\\': case '|': return 43;
        case ',': case '<': return 51;
        case '.': case '>': return 52;
        case '/': case '?': return 53;
        case 0x1C: return 43;  // Ctrl-backslash
        case 0x1D: return 27;  // Ctrl-]
        case 0x1E: return 7;   // Ctrl-^ (Ctrl-6)
        case 0x1F: return 12;  // Ctrl-_ (Ctrl-minus)
        case 0x7F: return scan::Backspace;
        default: return 0;
    }
}

namespace {
// Scan codes of keypad 0..9.
constexpr uint8_t kKeypadDigitScan[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
}  // namespace

// Keypad scans follow the key positions, not digit order, hence the table: 7 gives ('7', 71).
Key keypad_digit(int d) {
    if (d < 0 || d > 9) return {};
    return {static_cast<uint8_t>('0' + d), kKeypadDigitScan[d]};
}

// Character and scan must both match: ('7', 71) gives 120 + 6 = 126, while the top row's ('7', 8)
// gives 0. Zero is handled apart because Alt-0 follows Alt-9; the formula would give 119, which is
// Ctrl-Home.
uint8_t keypad_vt_scan(Key k) {
    if (k.ch >= '0' && k.ch <= '9' && k.scan == kKeypadDigitScan[k.ch - '0'])
        return k.ch == '0' ? scan::Alt0 : static_cast<uint8_t>(scan::Alt1 + (k.ch - '1'));
    if (k == Key{'-', scan::KeypadMinus}) return scan::AltMinus;
    if (k == Key{',', scan::KeypadComma}) return alt_letter_scan('a');
    // The character separates keypad '.' from the Del key, which has the same scan 83 with
    // character 0.
    if (k == Key{'.', scan::Del}) return alt_letter_scan('x');
    if (k == Key{13, scan::KeypadEnter}) return scan::AltEquals;
    return 0;
}

}  // namespace platform
