// The four radio groups of a line format (speed, data bits, parity, stop
// bits) that Line Settings and the phone list entry both show: the speed
// choices and reading the groups to and from values.
#pragma once

#include <cstdint>

#include "ui/dlg.h"

// The speed choices (baud rate / 100) and their radio texts, in order.
inline constexpr int kCfgBaudCodes[] = {3, 12, 24, 48, 96, 192, 384, 576, 1152};
inline constexpr const char* kCfgBaudLabels[] = {" 300    ", " 1200   ", " 2400   ",
                                                 " 4800   ", " 9600   ", " 19200  ",
                                                 " 38400  ", " 57600  ", " 115200 "};
static_assert(sizeof kCfgBaudCodes / sizeof kCfgBaudCodes[0] ==
              sizeof kCfgBaudLabels / sizeof kCfgBaudLabels[0]);

struct LineFormat {
    int16_t baud_code = 0, data_bits = 0, stop_bits = 0;
    uint8_t parity = 0;
};

// Where each group's first choice stands; its other choices follow on the
// rows below.
struct LineFormatLayout {
    int baud_row, baud_col, data_row, data_col, parity_row, parity_col, stop_row, stop_col;
};

// Adds the four groups in that order, with the choices of `initial` selected
// (a value outside a group's choices selects its first); returns the first
// group's index.
int cfg_add_line_format(dlg_dialog* d, const LineFormatLayout& at, const LineFormat& initial);
// True for a speed the groups offer.
bool cfg_baud_code_known(int baud_code);
// Selects the values in the groups first..first+3 (speed, data bits,
// parity, stop bits); a value outside a group's choices leaves that group's
// previous choice.
void cfg_select_line_format(dlg_dialog* d, int first, const LineFormat& f);
// The values the groups first..first+3 select.
LineFormat cfg_selected_line_format(const dlg_dialog* d, int first);
