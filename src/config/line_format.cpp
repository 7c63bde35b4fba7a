/*
 * Builds the radio groups for a serial line format and converts between selected item positions
 * and stored values. The tables of codes do the conversion for speed and parity, while data bits
 * and stop bits are plain offsets from 7 and 1. Groups are reached by their distance from the
 * first index, so adding, selecting and reading must keep the same order.
 */
#include "config/line_format.h"

#include <iterator>

namespace {

constexpr char kParities[] = {'O', 'E', 'N'};

template <typename T, size_t N>
int index_of(const T (&values)[N], int v) {
    for (size_t i = 0; i < N; ++i)
        if (values[i] == v) return static_cast<int>(i);
    return -1;
}

}  // namespace

int cfg_add_line_format(dlg_dialog* d, const LineFormatLayout& at, const LineFormat& initial) {
    const int first = dlg_add_radio_group(d);
    // A speed of 192 is at index 5, the " 19200  " item; an unknown one gives -1 and falls back to
    // item 0.
    const int baud = index_of(kCfgBaudCodes, initial.baud_code);
    for (int i = 0; i < static_cast<int>(std::size(kCfgBaudLabels)); ++i)
        dlg_add_radio_item(d, first, at.baud_row + i, at.baud_col, kCfgBaudLabels[i], i == (baud < 0 ? 0 : baud));
    int g = dlg_add_radio_group(d);
    dlg_add_radio_item(d, g, at.data_row, at.data_col, " 7 ", initial.data_bits != 8);
    dlg_add_radio_item(d, g, at.data_row + 1, at.data_col, " 8 ", initial.data_bits == 8);
    g = dlg_add_radio_group(d);
    const int parity = index_of(kParities, initial.parity);
    const char* parities[] = {" Odd  ", " Even ", " None "};
    for (int i = 0; i < 3; ++i)
        dlg_add_radio_item(d, g, at.parity_row + i, at.parity_col, parities[i], i == (parity < 0 ? 0 : parity));
    g = dlg_add_radio_group(d);
    dlg_add_radio_item(d, g, at.stop_row, at.stop_col, " 1 ", initial.stop_bits != 2);
    dlg_add_radio_item(d, g, at.stop_row + 1, at.stop_col, " 2 ", initial.stop_bits == 2);
    return first;
}

bool cfg_baud_code_known(int baud_code) { return index_of(kCfgBaudCodes, baud_code) >= 0; }

void cfg_select_line_format(dlg_dialog* d, int first, const LineFormat& f) {
    int i = index_of(kCfgBaudCodes, f.baud_code);
    if (i >= 0) dlg_radio_select(d, first, i);
    if (f.data_bits == 7 || f.data_bits == 8) dlg_radio_select(d, first + 1, f.data_bits - 7);
    i = index_of(kParities, f.parity);
    if (i >= 0) dlg_radio_select(d, first + 2, i);
    if (f.stop_bits == 1 || f.stop_bits == 2) dlg_radio_select(d, first + 3, f.stop_bits - 1);
}

LineFormat cfg_selected_line_format(const dlg_dialog* d, int first) {
    LineFormat f;
    // The selected item indexes the table unchecked, so it must be in range; cfg_add_line_format
    // starts every group with one item selected.
    f.baud_code = static_cast<int16_t>(kCfgBaudCodes[dlg_radio_selected(d, first)]);
    f.data_bits = static_cast<int16_t>(7 + dlg_radio_selected(d, first + 1));
    f.parity = static_cast<uint8_t>(kParities[dlg_radio_selected(d, first + 2)]);
    f.stop_bits = static_cast<int16_t>(1 + dlg_radio_selected(d, first + 3));
    return f;
}
