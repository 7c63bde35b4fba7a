/*
 * Composes the top row of the screen from the menu bar, the status text and the line settings. A
 * full draw blanks the row before the other parts go on top, so that order must stay.
 */
#include "ui/row0.h"

#include <cstdio>
#include <cstring>

#include "settings/views.h"
#include "settings/line_text.h"
#include "platform/screen.h"
#include "serial/com.h"
#include "ui/attrs.h"
#include "ui/menu.h"
#include "ui/msg.h"

namespace {

// Writes exactly width cells unless the screen edge comes first: long text is cut, and short text
// is padded with blanks that erase what stood there.
void put_text(int col, const char* text, uint8_t attr, int width) {
    auto& s = platform::screen();
    int n = static_cast<int>(std::strlen(text));
    for (int i = 0; i < width && col + i < platform::kCols; ++i)
        s.put(0, col + i, {static_cast<uint8_t>(i < n ? text[i] : ' '), attr});
}

}  // namespace

void row0_line_settings() {
    LineView l = line_view();
    char buf[32];
    line_settings_text(buf, sizeof buf, l.baud_code, l.data_bits, l.stop_bits, l.parity, l.emulation);
    // A line that has gone shows "offline" where the speed was.
    const LineState state = com_line_state();
    if (state == LineState::Closed || state == LineState::NoCarrier)
        std::snprintf(buf, sizeof buf, "%8s offline %d-%c-%d", terminal_name(l.emulation), l.data_bits,
                      l.parity, l.stop_bits);
    put_text(57, buf, attr_bar(), 80 - 57);
}

void row0_draw() {
    put_text(0, "", attr_bar(), 80);
    menu_draw_bar();
    row0_line_settings();
}

void row0_repaint() {
    auto& s = platform::screen();
    char status[kStatusWidth + 1] = {};
    // The characters must be read before row0_draw blanks them; their old attributes are dropped
    // on purpose.
    for (int i = 0; i < kStatusWidth; ++i) status[i] = static_cast<char>(s.at(0, kStatusCol + i).ch);
    row0_draw();
    put_text(kStatusCol, status, attr_bar(), kStatusWidth);
}
