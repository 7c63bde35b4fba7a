/*
 * Translates between PC character codes, Unicode, UTF-8 and plain ASCII using tables built at
 * compile time, so nothing needs initialising and the functions share no mutable state. The
 * forward table is the single source of glyphs: both the Unicode and the UTF-8 lookups index it by
 * code, and the reverse table is derived from its upper half, so an edit there changes both
 * directions. The ASCII fallback is separate and works on code ranges alone.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {
namespace {

constexpr std::array<char32_t, 256> kGlyph = [] {
    std::array<char32_t, 256> t{};
    constexpr char32_t low[32] = {
        U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
        U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
        U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
        U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
    constexpr char32_t high[128] = {
        // 0x80
        U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
        U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
        // 0x90
        U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
        U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
        // 0xA0
        U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
        U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
        // 0xB0
        U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
        U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
        // 0xC0
        U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
        U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
        // 0xD0
        U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
        U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
        // 0xE0
        U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
        U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
        // 0xF0
        U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
        U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0'};
    // Four fills cover 0..31, 32..126, 127 and 128..255 without a gap; a slot left out would stay
    // U+0000.
    for (int i = 0; i < 32; ++i) t[i] = low[i];
    for (int i = 32; i < 127; ++i) t[i] = static_cast<char32_t>(i);
    t[127] = U'\u2302';
    for (int i = 0; i < 128; ++i) t[128 + i] = high[i];
    return t;
}();

// (Unicode, code) pairs of 128..255 sorted by Unicode, for the reverse search.
constexpr std::array<std::pair<char32_t, uint8_t>, 128> kReverse = [] {
    std::array<std::pair<char32_t, uint8_t>, 128> r{};
    for (int i = 0; i < 128; ++i) r[i] = {kGlyph[128 + i], static_cast<uint8_t>(128 + i)};
    // Pairs compare by Unicode value first, the order the binary search in unicode_to_cp437
    // depends on.
    std::sort(r.begin(), r.end());
    return r;
}();

// A value from 0x10000 up would need a fourth UTF-8 byte, more than the callers' three-byte buffer
// holds.
static_assert(std::all_of(kGlyph.begin(), kGlyph.end(), [](char32_t u) { return u < 0x10000; }),
              "cp437_to_utf8 writes at most 3 bytes");

}  // namespace

char32_t cp437_to_unicode(uint8_t ch) { return kGlyph[ch]; }

// Writes no terminating zero, so the caller must use the returned length. Code 0x82 is U+00E9 and
// gives C3 A9; code 0xC4 is U+2500 and gives E2 94 80.
int cp437_to_utf8(uint8_t ch, char out[3]) {
    const char32_t u = kGlyph[ch];
    if (u < 0x80) {
        out[0] = static_cast<char>(u);
        return 1;
    }
    if (u < 0x800) {
        out[0] = static_cast<char>(0xC0 | (u >> 6));
        out[1] = static_cast<char>(0x80 | (u & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (u >> 12));
    out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (u & 0x3F));
    return 3;
}

int unicode_to_cp437(char32_t u) {
    if (u >= 0x20 && u < 0x7F) return static_cast<int>(u);
    // Code 0 sorts before every stored code (128 and up), so the search lands on the entry for u
    // itself if there is one. U+00E9 finds 0x82; a control character such as U+000A lands on a
    // larger value and falls through to -1.
    auto it = std::lower_bound(kReverse.begin(), kReverse.end(), std::pair<char32_t, uint8_t>{u, 0});
    if (it != kReverse.end() && it->first == u) return it->second;
    return -1;
}

char cp437_to_ascii(uint8_t ch) {
    if (ch >= 0x20 && ch < 0x7F) return static_cast<char>(ch);
    if (ch == 0) return ' ';
    // These cases must come before the range test below: 0xBA, 0xC4 and 0xCD lie inside 0xB4..0xDA
    // and would otherwise become '+'.
    switch (ch) {
        case 0xB3: case 0xBA: return '|';
        case 0xC4: case 0xCD: return '-';
        case 0xB0: case 0xB1: case 0xB2: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF:
        case 0xFE:
            return '#';
        case 0x10: return '>';
        case 0x11: return '<';
        case 0x1E: case 0x18: return '^';
        case 0x1F: case 0x19: return 'v';
        case 0x07: case 0xF9: case 0xFA: return '.';
        case 0xFF: return ' ';
        default: break;
    }
    if (ch >= 0xB4 && ch <= 0xDA) return '+';  // the remaining box corners and joints
    constexpr const char* accented = "CueaaaaceeeiiiAAEaAooouuyOU";  // 0x80..0x9A
    // The string holds one letter for each of the 27 codes, so the bounds and its length must
    // change together; 0x81 takes index 1, 'u'.
    if (ch >= 0x80 && ch <= 0x9A) return accented[ch - 0x80];
    if (ch >= 0xA0 && ch <= 0xA5) return "aiounN"[ch - 0xA0];
    return '?';
}

}  // namespace platform
