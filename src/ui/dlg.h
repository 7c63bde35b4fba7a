// The dialog model: a dialog is an ordered list of at most 16 controls
// (push buttons, radio groups, check boxes, edit fields, list boxes) drawn
// into a window of the kit; dlg_run moves the focus with the keyboard,
// hit-tests the mouse, drags the window and reports which control acted.
//
// Owners run a modal dialog through dlg_run_dialog (ui/dlg_runner.h), which
// opens the window at the dialog's row/col, draws it, and hands each dlg_run
// result to the owner's handlers; polled (non-modal) owners call dlg_run
// themselves between their own work.
#pragma once

#include <cstdint>
#include <functional>
#include <variant>

#include "platform/keys.h"
#include "ui/attrs.h"
#include "ui/wn.h"

inline constexpr int kDlgMaxControls = 16;
inline constexpr int kDlgMaxRadioItems = 10;
inline constexpr int kDlgTextMax = 40;   // 39 characters and the terminator
inline constexpr int kEditTextMax = 256; // 255 characters and the terminator

struct dlg_button {
    int16_t row = 0, col = 0;  // top-left of its 3-row box inside the window
    char text[kDlgTextMax] = {};
    int16_t hot_index = 0;
    char accel = 0;         // Alt plus this letter presses it; 0 none
    uint8_t is_default = 0; // drawn with a double-line box
    int16_t top = 0, bottom = 0, left = 0, right = 0;
};

// Radio items and check boxes share one layout.
struct dlg_toggle {
    int16_t row = 0, col = 0;
    char text[kDlgTextMax] = {};
    uint8_t state = 0;  // 1 selected / set
    int16_t left = 0, right = 0;
};
struct dlg_radio_item : dlg_toggle {};
struct dlg_check_box : dlg_toggle {};

struct dlg_radio_group {
    int16_t count = 0;
    int16_t current = 0;   // item with the focus mark
    int16_t selected = 0;  // chosen item
    dlg_radio_item items[kDlgMaxRadioItems] = {};
};

struct dlg_edit {
    int16_t row = 0, col = 0;
    char text[kEditTextMax] = {};
    int16_t max_len = 0;  // at most 255
    int16_t width = 0;    // visible columns
    int16_t scroll = 0;   // first shown character
    int16_t cursor = 0;   // cursor column within the view
    uint8_t editing = 1;  // 0: just focused, whole text marked
    uint8_t masked = 0;   // shown as one asterisk a character (a password)
};

// draw_line(window, row, col, line, state): the owner writes line `line` at
// (row, col) padded to the list width. state 1: cursor line of the focused
// list (attr_focus()); 0: any other line; in the marked-cursor style
// (dlg_mark_cursor()) ordinary lines get -1 and an unfocused list's cursor line
// 0. Lines at or beyond the owner's count must be ignored.
using dlg_draw_line = std::function<void(wn_window*, int row, int col, int line, int state)>;

struct dlg_list {
    int16_t row = 0, col = 0;      // top-left of the frame inside the window
    int16_t height = 0, width = 0; // visible lines, text columns
    dlg_draw_line draw_line;
    int16_t line_count = 0;
    int16_t top = 0;     // first visible line
    int16_t cursor = 0;  // row of the cursor line in the view
    int current_line() const { return top + cursor; }
};

// One control: exactly one of the five kinds. The accessors give the record
// of that kind, or null when the control is of another.
struct dlg_control {
    std::variant<dlg_button, dlg_radio_group, dlg_check_box, dlg_edit, dlg_list> v;

    template <typename T> T* as() { return std::get_if<T>(&v); }
    template <typename T> const T* as() const { return std::get_if<T>(&v); }
    template <typename T> bool is() const { return std::holds_alternative<T>(v); }
    dlg_button* button() { return as<dlg_button>(); }
    dlg_radio_group* radio() { return as<dlg_radio_group>(); }
    dlg_check_box* check() { return as<dlg_check_box>(); }
    dlg_edit* edit() { return as<dlg_edit>(); }
    dlg_list* list() { return as<dlg_list>(); }
    const dlg_button* button() const { return as<dlg_button>(); }
    const dlg_radio_group* radio() const { return as<dlg_radio_group>(); }
    const dlg_check_box* check() const { return as<dlg_check_box>(); }
    const dlg_edit* edit() const { return as<dlg_edit>(); }
    const dlg_list* list() const { return as<dlg_list>(); }
};

struct dlg_dialog {
    int16_t count = 0;
    int16_t focus = 0;
    int16_t row = 1, col = 0;  // remembered outer position of the window
    uint8_t movable = 0;
    uint8_t modal = 1;
    // A box of buttons only (a question): the plain letter of a button's
    // accelerator presses it too, as its Alt key does.
    uint8_t letter_keys = 0;
    dlg_control controls[kDlgMaxControls] = {};
};

// What dlg_run reports when no control acted (a control that acted reports
// its index, 0 and up).
enum DlgResult : int {
    kDlgEsc = -1,        // Esc (latched until dlg_reset_state)
    kDlgKey = -2,        // polled: a key was handled
    kDlgIdle = -3,       // polled: nothing happened
    kDlgHeldNone = 99,   // polled: button held over no button/check box
    kDlgHeldBase = 100,  // polled: 100 + index of the button held over
    kDlgNoWindow = -4,   // dlg_run_dialog: the window did not open
};
// The polled result of the button or check box `index` held down.
constexpr int dlg_held(int index) { return kDlgHeldBase + index; }

dlg_dialog* dlg_create(bool movable, bool modal);
// Additions return the new control's index, -1 when the dialog is full.
// accel: the letter whose Alt key presses the button ('O' for Ok), kNoAccel
// none. A number there (a scan code) does not compile.
inline constexpr char kNoAccel = 0;
int dlg_add_button(dlg_dialog* d, int row, int col, const char* text, int hot_index,
                   char accel, bool is_default);
int dlg_add_button(dlg_dialog* d, int row, int col, const char* text, int hot_index, int accel,
                   bool is_default) = delete;
int dlg_add_radio_group(dlg_dialog* d);
// Appends an item to the radio group at `index`; -1 (nothing added) when that
// control is not a radio group or the group is full. Returns the item number.
int dlg_add_radio_item(dlg_dialog* d, int index, int row, int col, const char* text,
                       bool selected);
int dlg_add_check_box(dlg_dialog* d, int row, int col, const char* text, bool state);
int dlg_add_edit(dlg_dialog* d, int row, int col, const char* text, int max_len, int width);
int dlg_add_list(dlg_dialog* d, int row, int col, int height, int width, dlg_draw_line draw_line);
// Moves control `index` (for a radio group, its item `item`); a negative row
// or column keeps that coordinate.
void dlg_move_control(int row, int col, dlg_dialog* d, int index, int item);
void dlg_free(dlg_dialog* d);

void dlg_draw(wn_window* w, dlg_dialog* d);
// Draws a single-line (or double-line) box with inclusive inside corners:
// the frames dialogs draw around groups of their own.
void dlg_box(wn_window* w, int top, int left, int bottom, int right, bool dbl, uint8_t attr);
void dlg_draw_control(wn_window* w, dlg_dialog* d, int index, bool focused);
// Runs the dialog; see the result constants above.
int dlg_run(wn_window* w, dlg_dialog* d);
void dlg_reset_state();

// Moves the remembered position so a window of that inside size fits the
// screen below row 0 (a position from the setup file may not).
void dlg_fit(dlg_dialog* d, int width, int height);

// Helpers owners use to load and read controls.
void dlg_radio_select(dlg_dialog* d, int index, int item);  // selected = current = item
int dlg_radio_selected(const dlg_dialog* d, int index);
void dlg_edit_set(dlg_dialog* d, int index, const char* text);  // editing cleared
void dlg_edit_mask(dlg_dialog* d, int index);  // the field shows asterisks
const char* dlg_edit_text(const dlg_dialog* d, int index);

// Marked-cursor style of list drawing (help index, multi-file dialog).
bool& dlg_mark_cursor();
// The key the last dlg_run read (polled owners look at it after kDlgKey).
platform::Key& dlg_last_key();
