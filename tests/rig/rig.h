// The headless test rig: virtual clock, headless console with a key queue,
// screen snapshots.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/keys.h"
#include "platform/screen.h"

namespace rig {

// Puts the process in test mode: virtual clock, headless console, blank
// screen. Call at the start of each test (the Rig fixture does).
void reset();

// Screen snapshots.
std::string row_text(int row);             // 80 characters, CP437 bytes as-is
std::string row_text(int row, int col, int len);
uint8_t attr_at(int row, int col);
std::vector<std::string> rows(int first, int last);
int find_row(const std::string& text);     // the first row holding text, or -1

// Keys.
platform::Key key(uint8_t scan);            // extended key (character code 0)
platform::Key alt(char letter);
platform::Key ch(char c);
void type(const std::string& text);
void press(platform::Key k, bool with_alt = false);

}  // namespace rig
