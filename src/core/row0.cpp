/*
 * Paints row 0 straight into the screen cells in the bar attribute. The draw, status and settings
 * calls all go through put_text, which overwrites a fixed span.
 */
#include "core/row0.h"

#include <cstring>

#include "core/setup.h"
#include "dial/line_text.h"
#include "platform/screen.h"

namespace {

constexpr uint8_t kBarAttr = 0x70;

// Pads with spaces to width, so a shorter text wipes a longer one: "Hi" at width 14 writes two
// letters and twelve blanks.
void put_text(int col, const char* text, uint8_t attr, int width) {
    auto& s = platform::screen();
    int n = static_cast<int>(std::strlen(text));
    for (int i = 0; i < width && col + i < platform::kCols; ++i)
        s.put(0, col + i, {static_cast<uint8_t>(i < n ? text[i] : ' '), attr});
}

}  // namespace

void row0_line_settings() {
    const setup_block& l = live();
    char buf[32];
    line_settings_text(buf, sizeof buf, l.baud_code, l.data_bits, l.stop_bits,
                       static_cast<char>(l.parity), l.emulation);
    put_text(57, buf, kBarAttr, 80 - 57);
}

void row0_draw() {
    put_text(0, "", kBarAttr, 80);
    row0_line_settings();
}

void row0_status(const char* text) { put_text(42, text, kBarAttr, 14); }

void row0_error(const char* text) { row0_status(text); }
