// The serial console's hex tools.
//
// The hex view (Shift-F5): the received bytes as the terminal's receive
// path takes them (term/rx_record.h), 16 a row with their offset, in hex
// and as characters, in a window over the terminal. It follows what comes
// in (Up, Down, PgUp, PgDn, Home and End look back through the last 64
// KiB; End follows again); characters typed go to the line. Esc or
// Shift-F5 closes it: the terminal window is as it was, and what came
// while the view was open is then shown there as it would have been
// (nothing is lost; the view holds it until then).
//
// Hex send (Shift-F6): a line of hex bytes and escapes, sent exactly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

void hex_view();
// The view's work at each wake, for the benchmark: what the receive path
// has for the terminal taken into held (recorded on the way), and the rows
// drawn into w from the record (following the newest).
struct wn_window;
void hex_view_take(std::string& held);
void hex_view_draw(wn_window* w);
// One row of the view: offset, 16 bytes in hex in two groups of 8, the
// bytes as characters (outside 32..126 a '.'); n may be short (the last
// row).
std::string hex_row(uint64_t offset, const uint8_t* bytes, size_t n);

// The hex send text: tokens between blanks, each made of hex pairs
// ("0d", "0d0a", "0x1b") and escapes (\r \n \t \e \0 \\ \s for a space,
// \xHH). The bytes, or false with *error naming the first wrong token
// ("token 2, \"zz\": not hex or an escape").
bool parse_hex_send(std::string_view text, std::string* bytes, std::string* error);
// The dialog: asks for the text, sends its bytes; a wrong token is named
// in the dialog and nothing is sent.
void hex_send_dialog();
