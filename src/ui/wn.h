// The window kit: overlapping text windows on the cell screen, each saving
// the cells beneath it until it closes, plus the direct row-0 helpers (the
// BIOS video calls: repeated character writes, cursor position and shape,
// rectangle scrolls, video mode).
//
// Coordinates passed to wn_putsa and friends are relative to the window's
// inside: (0, 0) is the first cell inside the border. wn_popup takes the
// outer top-left corner and the inside size; a border adds one cell on each
// side. Page kBorderless (1000) opens a window without a border (the terminal
// window, the line buffer viewer, the editor, chat).
//
// The terminal screen writes its cells directly; the kit only opens, clears
// and positions the cursor of the terminal window, so it never stands in the
// path of received text.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/screen.h"

inline constexpr int kBorderless = 1000;

struct wn_window {
    int row = 0, col = 0;        // outer top-left on the screen
    int width = 0, height = 0;   // inside size
    bool bordered = true;
    uint8_t attr = 0x07;         // text (output) attribute
    uint8_t border_attr = 0x07;
    int cur_row = 0, cur_col = 0;  // logical cursor, inside coordinates
    bool wrap = false, sync = false, scroll = false;
    std::vector<platform::Cell> saved;  // cells beneath the outer rectangle
    // Inside origin on the screen.
    int top() const { return row + (bordered ? 1 : 0); }
    int left() const { return col + (bordered ? 1 : 0); }
    int outer_width() const { return width + (bordered ? 2 : 0); }
    int outer_height() const { return height + (bordered ? 2 : 0); }
};

// A saved screen region (wn_grab / wn_restore).
struct wn_region {
    int row = 0, col = 0, width = 0, height = 0;
    std::vector<platform::Cell> cells;
};

// Opens a window: saves the cells beneath, draws the border, clears the
// inside. Null when the rectangle does not fit the screen or the size is not
// positive.
wn_window* wn_popup(int page, int row, int col, int width, int height, uint8_t attr,
                    uint8_t border_attr);
// Restores the saved cells and frees the window. Null is ignored.
void wn_close(wn_window* w);
// Title centred in the top border (cut to the border's width).
void wn_titlea(wn_window* w, const char* title, uint8_t attr);
// Text at an inside position, clipped to the inside; the logical cursor is
// unchanged. wn_puts uses the window's output attribute.
void wn_putsa(wn_window* w, int row, int col, const char* text, uint8_t attr);
void wn_puts(wn_window* w, int row, int col, const char* text);
void wn_putca(wn_window* w, int row, int col, uint8_t ch, uint8_t attr);
// Sets the logical cursor (and the hardware cursor when the window is in
// sync); wn_fixcsr moves the hardware cursor to the logical cursor.
void wn_locate(wn_window* w, int row, int col);
void wn_fixcsr(wn_window* w);
// Moves the window and its contents to a new outer top-left, restoring what
// it uncovers. Returns false (and moves nothing) when it would not fit.
bool wn_move(wn_window* w, int row, int col);
// Clears the inside with the output attribute and homes the logical cursor.
void wn_clr(wn_window* w);
// Draws the border and clears the inside again in new attributes (the
// colours changed while the window was open); the title and text are the
// owner's to draw again.
void wn_repaint(wn_window* w, uint8_t attr, uint8_t border_attr);
// Deletes an inside row: the rows below move up, the last is cleared.
void wn_delrow(wn_window* w, int row);
void wn_natrib(wn_window* w, uint8_t attr);
void wn_wrap(wn_window* w, bool on);
void wn_sync(wn_window* w, bool on);
void wn_scroll(wn_window* w, bool on);
// Makes the window the active one (the one whose cursor the kit shows).
void wn_activate(wn_window* w);
wn_window* wn_active();

// Saves a screen region without drawing; wn_restore puts it back and frees it.
wn_region* wn_grab(int row, int col, int width, int height);
void wn_restore(wn_region* r);

// Records the screen and cursor at start; wn_end restores them (and closes
// nothing: windows are closed by their owners).
void wn_begin();
void wn_end();
// Border characters: top-left, top-right, horizontal, vertical, bottom-left,
// bottom-right.
void wn_frame_chars(uint8_t tl, uint8_t tr, uint8_t hz, uint8_t vt, uint8_t bl, uint8_t br);
// Screen size after a mode switch (25, 43 or 50 rows; 80 columns).
void wn_set_screen(int rows, int cols);

// Number of windows open (tests use it to prove a dialog closed its window).
int wn_open_count();
// Closes every window, top first.
void wn_close_all();

// Direct video helpers (used for row 0 and by the dialogs' list scrolling).
// n copies of a character and attribute from (row, col), clipped to the row.
void bios_write_n(int row, int col, uint8_t ch, uint8_t attr, int n);
void bios_set_cursor(int row, int col);
void bios_get_cursor(int* row, int* col);
void bios_set_cursor_shape(uint8_t start, uint8_t end);
void bios_get_cursor_shape(uint8_t* start, uint8_t* end);
inline constexpr uint8_t kCursorHidden = 0x20;  // start value that hides it
void bios_hide_cursor();
void bios_show_cursor();  // scan lines 6 to 12
// Scrolls the rectangle (inclusive corners) by lines (> 0 up, < 0 down),
// filling the uncovered rows with blanks in attr; 0 clears the rectangle.
void bios_scroll(int top, int left, int bottom, int right, int lines, uint8_t attr);
int bios_get_mode();
// The video bits (4 and 5) of the BIOS equipment word: 3 when the console
// shows no colour (NO_COLOR, a terminal without colours), else 2 (80x25
// colour).
int bios_equipment_video();
// While the terminal is too small to show the screen, a waiting key is
// read and dropped, since the user cannot see what it would act on; true
// then. The dialog and menu loops ask before they read a key.
bool wn_drop_unseen_key();
void bios_set_mode(int mode);
