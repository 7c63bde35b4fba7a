#include "platform/keys.h"

#include <cctype>

namespace platform {
namespace {

// BIOS scan codes of the letter keys, a..z.
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

}  // namespace

uint8_t alt_letter_scan(char letter) {
    int c = std::tolower(static_cast<unsigned char>(letter));
    if (c < 'a' || c > 'z') return 0;
    return kLetterScan[c - 'a'];
}

char letter_of_alt_scan(uint8_t s) {
    for (int i = 0; i < 26; ++i)
        if (kLetterScan[i] == s) return static_cast<char>('a' + i);
    return 0;
}

uint8_t scan_of_char(uint8_t ch) {
    if (std::isalpha(ch)) return alt_letter_scan(static_cast<char>(ch));
    if (ch >= 1 && ch <= 26) return kLetterScan[ch - 1];  // Ctrl-letters
    switch (ch) {
        case 27: return scan::Esc;
        case 13: return scan::Enter;
        case 8: return scan::Backspace;
        case 9: return scan::Tab;
        case ' ': return 57;
        case '1': case '!': return 2;
        case '2': case '@': return 3;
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
        default: return 0;
    }
}

}  // namespace platform
