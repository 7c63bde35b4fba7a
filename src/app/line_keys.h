// The serial console's keys in the terminal: the modem lines on row 0,
// DTR and RTS, a DTR pulse (and, beside them, the hex view and hex send).
//
//   Shift-F1  row 0 shows the modem lines live in place of the line
//             settings ("DTR RTS|CTS DSR DCD RI", a line that is off as
//             dashes), or the line settings again
//   Shift-F2  DTR off / on           Shift-F3  RTS off / on
//   Shift-F4  DTR off for kDtrPulseMs, then on (resets a board on DTR)
//   Shift-F5  the hex view of the received bytes (app/hex_view.h)
//   Shift-F6  hex send
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kDtrPulseMs = 250;

// Whether the main loop's extended key is one of these; runs it.
bool line_key(uint8_t scan);
// Each main-loop pass: row 0 follows the modem lines while they are shown.
void line_keys_pass();
// The 23 columns row 0 shows for lines (com_modem_lines' bits, -1: none).
std::string modem_lines_text(int lines);
