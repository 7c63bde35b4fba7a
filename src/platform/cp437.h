// The PC character set (code page 437) and Unicode. The console back end
// uses it to show cells and to turn typed characters back into PC codes.
#pragma once

#include <cstdint>

namespace platform {

// The glyph of a CP437 code, including the graphic glyphs of 1..31 and 127
// that the PC shows for control codes. Code 0 shows as a space.
char32_t cp437_to_unicode(uint8_t ch);
// That glyph in UTF-8: 1 to 3 bytes into out (every glyph lies in the
// Basic Multilingual Plane); returns how many.
int cp437_to_utf8(uint8_t ch, char out[3]);

// The CP437 code of a Unicode character, or -1 when the PC set has none.
// Codes 1..31 and 127 are never returned: their glyphs come back as -1 so a
// typed symbol does not turn into a control character.
int unicode_to_cp437(char32_t u);

// A plain ASCII stand-in for terminals that cannot show Unicode: box lines
// become '-', '|' and '+', shades and blocks '#', letters lose their accents
// where that is obvious, everything else '?'.
char cp437_to_ascii(uint8_t ch);

}  // namespace platform
