// The terminal screen: rows 1 to 24 of the cell screen, TTY output, the
// scroll region and the cursor, erase and attribute operations the
// interpreters are built from.
#pragma once

#include <cstdint>

void scr_init();
void scr_putc(uint8_t c);
void scr_puts(const char* text);
void scr_put_raw(uint8_t c);
void scr_put_text(const char* text);

void scr_set_cursor(int row, int col);
void scr_get_cursor(int* row, int* col);
void scr_set_region(int top, int bottom);
void scr_get_region(int* top, int* bottom);
void scr_set_area(int first_row, int last_row);
void scr_get_area(int* first_row, int* last_row);
void scr_scroll_up();
void scr_scroll_down();
void scr_clear_area();
void scr_cursor_up(int n);
void scr_cursor_down(int n);
void scr_cursor_right(int n);
void scr_cursor_left(int n);
void scr_cursor_to(int row, int col, int origin);

void scr_erase_eol();
void scr_erase_bol();
void scr_erase_line();
void scr_erase_eos();
void scr_erase_bos();

void scr_attr_normal();
void scr_bold_on();
void scr_blink_on();
void scr_reverse();
void scr_underline_on();
void scr_set_colors(int fg, int bg);
void scr_set_attr(uint8_t value);
uint8_t scr_get_attr();
void scr_set_default_attr(uint8_t value);
uint8_t scr_get_default_attr();
void scr_set_underline_color(int color);
int scr_display_kind();  // 0 monochrome, 1 colour with retrace waits, 2 colour direct
void scr_set_monochrome(bool mono);

// Operations the VT102 extensions and print screen are built from.
void scr_shift_right();          // cursor..78 move right one cell; column 79 is lost
void scr_delete_chars(int n);    // characters only move left n; the last n blanked
void scr_erase_area();           // rows first..last blanked in the default attribute
uint8_t scr_char_at(int row, int col);
