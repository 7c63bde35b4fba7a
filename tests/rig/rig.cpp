/*
 * Gives each test a headless console, a virtual clock and a blank screen, then lets it read cells
 * back as text and queue keys. Keys pushed here wait until the program runs and takes them.
 */
#include "rig/rig.h"

#include "platform/clock.h"
#include "platform/idle.h"

namespace rig {

void reset() {
    platform::clock_use_virtual();
    platform::set_idle_hook(nullptr);
    platform::set_console(platform::make_headless_console());
    auto& s = platform::screen();
    s.rows = 25;
    s.fill(platform::Cell{});
    s.set_cursor(0, 0);
}

std::string row_text(int row, int col, int len) {
    std::string out;
    auto& s = platform::screen();
    // Stops at the right edge, so the result can be shorter than len.
    for (int c = col; c < col + len && c < platform::kCols; ++c)
        out.push_back(static_cast<char>(s.at(row, c).ch));
    return out;
}

std::string row_text(int row) { return row_text(row, 0, platform::kCols); }

uint8_t attr_at(int row, int col) { return platform::screen().at(row, col).attr; }

std::vector<std::string> rows(int first, int last) {
    std::vector<std::string> out;
    // Both ends are included: rows(3, 5) gives three strings.
    for (int r = first; r <= last; ++r) out.push_back(row_text(r));
    return out;
}

int find_row(const std::string& text) {
    // The topmost match wins, and text that continues onto the next row is not found.
    for (int r = 0; r < 25; ++r)
        if (row_text(r).find(text) != std::string::npos) return r;
    return -1;
}

platform::Key key(uint8_t scan) { return {0, scan}; }
platform::Key alt(char letter) { return {0, platform::alt_letter_scan(letter)}; }
platform::Key ch(char c) {
    // The unsigned cast keeps characters above 0x7f from turning negative.
    auto u = static_cast<uint8_t>(c);
    return {u, platform::scan_of_char(u)};
}

void press(platform::Key k, bool with_alt) { platform::console().push_key(k, with_alt); }

void type(const std::string& text) {
    for (char c : text) press(ch(c));
}

}  // namespace rig
