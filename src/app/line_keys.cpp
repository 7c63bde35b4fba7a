/*
 * Acts on the Shift-F1 to Shift-F6 keys and paints the modem lines at the right of row 0. The main
 * loop offers extended keys to line_key and calls line_keys_pass on each pass; the two share a
 * flag in the application context that says whether row 0 belongs to the modem lines.
 */
#include "app/line_keys.h"

#include "app/context.h"
#include "app/hex_view.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "serial/com.h"
#include "ui/attrs.h"
#include "ui/msg.h"
#include "ui/row0.h"

namespace {

namespace sc = platform::scan;

constexpr int kCol = 57;  // where row 0 shows the line settings
constexpr int kWidth = 80 - kCol;

bool& shown() { return app::context().line_watch.modem_lines_shown; }

void draw() {
    const std::string text = modem_lines_text(com_modem_lines());
    platform::Screen& s = platform::screen();
    for (int i = 0; i < kWidth; ++i) {
        const uint8_t ch = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
        // This runs on every pass while shown, so only cells that differ are written.
        if (s.at(0, kCol + i).ch != ch || s.at(0, kCol + i).attr != attr_bar()) s.put(0, kCol + i, {ch, attr_bar()});
    }
}

void toggle(int bit, void (*hold)(bool), const char* on_text, const char* off_text) {
    const int lines = com_modem_lines();
    if (lines < 0) {
        status_message("No modem lines");
        return;
    }
    // The new state is the opposite of what the line reports now, not of a remembered setting.
    const bool on = (lines & bit) == 0;
    hold(on);
    status_message(on ? on_text : off_text);
}

}  // namespace

std::string modem_lines_text(int lines) {
    // The text is 14 characters long, so the padding fills the 23 columns draw() indexes.
    if (lines < 0) return std::string("no modem lines").append(kWidth - 14, ' ');
    // A line that is off gets as many dashes as its name has letters, so the columns never shift.
    auto name = [&](int bit, const char* n) { return (lines & bit) ? std::string(n) : std::string(std::char_traits<char>::length(n), '-'); };
    std::string t = name(serial::kLineDtr, "DTR") + " " + name(serial::kLineRts, "RTS") + "|" +
                    name(serial::kLineCts, "CTS") + " " + name(serial::kLineDsr, "DSR") + " " +
                    name(serial::kLineDcd, "DCD") + " " + name(serial::kLineRi, "RI");
    t.resize(kWidth, ' ');
    return t;
}

bool line_key(uint8_t scan) {
    switch (scan) {
        case sc::ShiftF1:
            shown() = !shown();
            if (shown()) draw();
            else row0_line_settings();
            return true;
        case sc::ShiftF1 + 1:
            toggle(serial::kLineDtr, com_hold_dtr, "DTR on", "DTR off");
            return true;
        case sc::ShiftF1 + 2:
            toggle(serial::kLineRts, com_hold_rts, "RTS on", "RTS off");
            return true;
        case sc::ShiftF1 + 3:
            if (com_modem_lines() < 0) {
                status_message("No modem lines");
                return true;
            }
            status_message("DTR pulse");
            com_pulse_dtr(kDtrPulseMs);
            status_message("DTR pulsed");
            return true;
        case sc::ShiftF1 + 4:
            hex_view();
            return true;
        case sc::ShiftF1 + 5:
            hex_send_dialog();
            return true;
        default:
            // Tells the caller to try the key's other meanings.
            return false;
    }
}

void line_keys_pass() {
    if (shown()) draw();
}
