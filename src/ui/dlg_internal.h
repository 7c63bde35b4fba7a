// Pieces of the dialog model shared between its files.
#pragma once

#include "platform/console.h"
#include "ui/dlg.h"

// Hides the mouse pointer for the lifetime of a drawing step.
struct MouseOff {
    MouseOff() { platform::console().mouse_hide(); }
    ~MouseOff() { platform::console().mouse_show(); }
    MouseOff(const MouseOff&) = delete;
    MouseOff& operator=(const MouseOff&) = delete;
};

// Edit fields.
void edit_show_focus(wn_window* w, dlg_edit* e);    // gained the focus: whole text marked
void edit_show_unfocus(wn_window* w, dlg_edit* e);  // lost it: plain, cursor hidden
void edit_show_editing(wn_window* w, dlg_edit* e);  // while editing, cursor placed
void edit_key(wn_window* w, dlg_edit* e, platform::Key k);
void edit_press(wn_window* w, dlg_edit* e, int inside_col);

// List boxes.
void list_draw(wn_window* w, dlg_list* l);                // frame, bar, lines
void list_draw_lines(wn_window* w, dlg_list* l, bool focused);
void list_show_focus(wn_window* w, dlg_list* l, bool focused);  // cursor line only
void list_key(wn_window* w, dlg_list* l, platform::Key k);
// What a press at inside (row, col) hits: a text line (view row), a scroll
// bar row, or nothing.
struct ListHit {
    enum Kind { None, Line, Bar } kind = None;
    int view_row = 0;
};
ListHit list_hit(const dlg_list* l, int row, int col);
// Works the scroll bar at a view row; returns true when the view moved.
bool list_bar(wn_window* w, dlg_list* l, int view_row);
