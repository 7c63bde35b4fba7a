// fsel_files: the multi-file dialog of the batch sends.
#include <algorithm>

#include "platform/bell.h"
#include "settings/dirs.h"
#include "settings/views.h"
#include "ui/dlg_internal.h"
#include "ui/fsel.h"
#include "ui/fsel_internal.h"
#include "ui/fsel_path.h"
#include "ui/dlg_runner.h"
#include "ui/help.h"
#include "ui/msg.h"
#include "ui/context.h"

namespace {

constexpr int kWidth = 78, kHeight = 21;
// Control indexes in the order build() adds them. The chosen list is added after the buttons,
// which is why it is 7 and not next to kList.
constexpr int kEdit = 0, kList = 1, kAdd = 2, kRemove = 3, kOk = 4, kCancel = 5, kHelp = 6,
              kChosen = 7;

// Plain pointers to the entries in the order chosen. add() creates them, remove() deletes them,
// and at the end fsel_files either frees the chain or hands it to its caller; clearing the vector
// frees nothing.
std::vector<fsel_file_entry*>& picked() { return ui::context().fsel_dialogs.chosen; }

// Marked-cursor drawing of both lists: the cursor line of the list without
// the focus stays visible. An LCD screen frames it with > and <.
void draw_marked(wn_window* w, int row, int col, const std::string& text, int state) {
    // State 1 is the cursor line of the focused list, 0 that of the other list, and a negative
    // value an ordinary line.
    bool cursor = state >= 0;
    if (live_monitor_type() == kMonitorLcd && cursor) {
        std::string framed = text;
        // The marks replace the first and last characters, so the width stays the same; the text
        // must not be empty.
        framed.front() = '>';
        framed.back() = '<';
        wn_putsa(w, row, col, framed.c_str(), state == 1 ? attr_focus() : attr_normal());
        return;
    }
    wn_putsa(w, row, col, text.c_str(),
             state == 1 ? attr_focus() : state == 0 ? attr_hot() : attr_normal());
}

void draw_entry(wn_window* w, int row, int col, int line, int state) {
    const auto& v = fsel_state().listing;
    if (line < 0 || line >= static_cast<int>(v.size())) return;
    draw_marked(w, row, col, fsel_line(v[static_cast<size_t>(line)]), state);
}

void draw_chosen(wn_window* w, int row, int col, int line, int state) {
    if (line < 0 || line >= static_cast<int>(picked().size())) return;
    draw_marked(w, row, col, fsel_selected_line(picked()[static_cast<size_t>(line)]->name), state);
}

// Built once, then kept in the shared slot. The edit text is copied from the one-file dialog here
// for the first run; after that, each dialog copies its field to the other when it ends.
dlg_dialog* build() {
    dlg_dialog*& d = fsel_files_dialog_slot();
    if (!d) {
        d = dlg_create(true, true);
        dlg_add_edit(d, 3, 14, "*.*", 50, 35);
        dlg_add_list(d, 5, 4, 11, kFselLineWidth, draw_entry);
        dlg_add_button(d, 5, 36, "\x10\x10 Add  \x10\x10", 3, 'A', false);
        dlg_add_button(d, 8, 36, "\x11\x11Remove\x11\x11", 2, 'R', false);
        dlg_add_button(d, 11, 36, "    Ok    ", 4, 'O', false);
        dlg_add_button(d, 14, 36, "  Cancel  ", 2, 'C', false);
        dlg_add_button(d, 17, 36, "   Help   ", 3, 'H', false);
        dlg_add_list(d, 5, 51, 11, kFselSelectedWidth, draw_chosen);
        d->row = remembered_pos(kPosPathSelect).row;
        d->col = 0;
        fsel_copy_edit(fsel_file_dialog(), d);
    }
    return d;
}

// Sets every next pointer again from the vector's order, with null at the last. It must follow
// each insertion or removal, since callers get the files as a chain and not as this vector.
void relink() {
    for (size_t i = 0; i < picked().size(); ++i)
        picked()[i]->next = i + 1 < picked().size() ? picked()[i + 1] : nullptr;
}

// The bare name of typed text: what follows its last "/" or ":".
std::string bare_name(const std::string& typed) {
    // "sub/a.txt" gives "a.txt" and "c:a.txt" gives "a.txt"; text ending in a separator gives an
    // empty name.
    auto cut = typed.find_last_of("/:");
    return cut == std::string::npos ? typed : typed.substr(cut + 1);
}

}  // namespace

void fsel_free_files(fsel_file_entry* first) {
    while (first) {
        // Fetched before the delete, as the entry cannot be read afterwards.
        fsel_file_entry* next = first->next;
        delete first;
        first = next;
    }
}

namespace {

// One run of the multi-file dialog.
struct FilesRun {
    dlg_dialog* d = build();
    dlg_list* list = d->controls[kList].list();
    dlg_list* chosen = d->controls[kChosen].list();
    FselDialogView view;
    // Still -1 when the dialog did not run.
    int done = -1;  // 1 Ok, 0 cancelled

    void show_count(wn_window* w) {
        MouseOff off;
        char buf[16];
        // Padded with blanks so that a shorter number wipes out a longer one: going from 10 to 9
        // leaves no stray 0.
        std::snprintf(buf, sizeof buf, "%-10d", static_cast<int>(picked().size()));
        wn_putsa(w, 18, 73, buf, attr_hot());
    }
    // All but the controls themselves.
    void decorate(wn_window* w) {
        // Needed here for the first drawing, where the runner calls dlg_draw after draw(). In
        // redraw() the controls are drawn before decorate(), so the count is set there as well.
        chosen->line_count = static_cast<int16_t>(picked().size());
        dlg_box(w, 2, 13, 4, 50, false, attr_normal());
        fsel_show_path(w);
        fsel_show_free(w);
        show_count(w);
    }
    void redraw(wn_window* w) {
        MouseOff off;
        chosen->line_count = static_cast<int16_t>(picked().size());
        dlg_draw(w, d);
        decorate(w);
    }
    void draw(wn_window* w) {
        wn_putsa(w, 1, 1, "Current Path:  ", attr_normal());
        wn_putsa(w, 3, 1, "File Name:", attr_normal());
        wn_putsa(w, 3, 55, "Files Selected:", attr_normal());
        wn_putsa(w, 18, 55, "Number of Files: ", attr_normal());
        fsel_rebuild(fsel_state().pattern);
        fsel_reset_list(list);
        chosen->top = chosen->cursor = 0;
        d->focus = kEdit;
        // Turned on for this dialog only; fsel_files turns it off around Help and after the run.
        dlg_mark_cursor() = true;
        decorate(w);
        fsel_show_prompt(w, kWidth, "Select a path and file names");
    }

    // True when the edit field names one existing file (no pattern, not "..").
    bool typed_file(std::string& typed) {
        const FselState& st = fsel_state();
        // The text is handed back even when the answer is false.
        typed = fsel_edit_text(d);
        FselParts p = fsel_split(typed);
        return typed != ".." && !fsel_has_wild(p.name, st.wildcards_are_names) &&
               fsel_names_existing_file(typed, dirs().work_dir);
    }

    // The typed file, else the file under the list cursor, joins the chosen.
    void add() {
        const FselState& st = fsel_state();
        if (static_cast<int>(picked().size()) >= kFselMaxSelected) {
            msg_error(kFselLimit);
            return;
        }
        auto* node = new fsel_file_entry;
        std::string typed;
        // A typed file goes before the list cursor, also when add() is reached from the list. Its
        // path is resolved from the text, since it may lie outside work_dir.
        if (typed_file(typed)) {
            node->name = bare_name(typed);
            node->path = fsel_resolve(typed, dirs().work_dir);
        } else {
            int n = list->current_line();
            if (n < 0 || n >= static_cast<int>(st.listing.size()) ||
                st.listing[static_cast<size_t>(n)].is_dir()) {
                // The entry is not in the vector yet, so nothing else would free it.
                delete node;
                alert_chirps();
                return;
            }
            node->name = st.listing[static_cast<size_t>(n)].name;
            node->path = path_join(dirs().work_dir, node->name);
        }
        // There is no test for duplicates: the same file can be chosen twice and then has two
        // entries.
        picked().push_back(node);
        relink();
        int last = static_cast<int>(picked().size()) - 1;
        // Scrolls so that the new entry is visible. In a list 11 high, the 15th file has last =
        // 14, giving top 4 and cursor 10; with 3 files top stays 0 and the cursor is 2.
        chosen->top = static_cast<int16_t>(std::max(0, last - (chosen->height - 1)));
        chosen->cursor = static_cast<int16_t>(last - chosen->top);
        // Puts the pattern back in the field, so the next Add takes the list line and not the same
        // typed file again.
        fsel_edit_show_pattern(d);
    }

    // The typed file, or the chosen line under the cursor, leaves the chosen.
    void remove(bool cursor_entry) {
        if (picked().empty()) {
            alert_chirps();
            return;
        }
        std::string typed;
        size_t at = static_cast<size_t>(chosen->current_line());
        if (!cursor_entry && typed_file(typed)) {
            std::string name = bare_name(typed);
            // Compares bare names, not paths, so the first chosen file of that name is the one
            // removed. A typed file that was not chosen removes nothing.
            auto it = std::find_if(picked().begin(), picked().end(),
                                   [&](const fsel_file_entry* e) { return e->name == name; });
            if (it == picked().end()) return;
            at = static_cast<size_t>(it - picked().begin());
        }
        // Also catches a negative line, which the cast to size_t turned into a huge number.
        if (at >= picked().size()) return;
        // Erasing only drops the pointer, so the entry is deleted first.
        delete picked()[at];
        picked().erase(picked().begin() + static_cast<long>(at));
        relink();
        int count = static_cast<int>(picked().size());
        // Keep the cursor on a line that exists.
        if (chosen->current_line() >= count) {
            if (chosen->cursor > 0)
                --chosen->cursor;
            else if (chosen->top > 0)
                --chosen->top;
        }
    }

    // A list line chosen: a directory is entered, a file is added.
    void list_chosen() {
        const FselState& st = fsel_state();
        int n = list->current_line();
        if (n < 0 || n >= static_cast<int>(st.listing.size())) return;
        // Copied because entering the directory can replace the listing.
        const fsel_entry e = st.listing[static_cast<size_t>(n)];
        if (e.is_dir()) {
            fsel_enter(e.name, view);
            fsel_reset_list(list);
        } else {
            add();
        }
    }

    // Enter on the name: a file is added; a directory is entered and a
    // pattern lists, as in the receive dialogs. The text is this dialog's
    // own field (it used to be read from the one-file dialog's, so a typed
    // directory was never entered).
    void name_typed() {
        std::string typed;
        if (typed_file(typed)) {
            add();
            return;
        }
        FselState& st = fsel_state();
        const std::string old_pattern = st.pattern;
        // Applied with false, so only a directory or a pattern is accepted; an existing file was
        // dealt with above. On failure the old pattern is listed again before the message.
        if (!fsel_apply_text(fsel_edit_text(d), false, view)) {
            st.pattern = old_pattern;
            fsel_rebuild(st.pattern);
            msg_error(kFselNotFound);
        }
        fsel_edit_show_pattern(d);
        fsel_reset_list(list);
    }
};

}  // namespace

fsel_file_entry* fsel_files(int mode, const char* title, const char* help_topic) {
    FselState& st = fsel_state();
    FilesRun run;
    // Must be set before the dialog is drawn and its text applied, as the selection state is
    // shared with the one-file dialog.
    st.mode = mode;
    picked().clear();
    DlgSpec s;
    s.width = kWidth;
    s.height = kHeight;
    s.title = title;
    s.fallback_row = 2;
    s.fallback_col = 0;
    s.reset_after = true;
    s.prepare = [](wn_window*) { return fsel_enter_work_dir(); };
    s.draw = [&](wn_window* w) { run.draw(w); };
    // Wraps a FilesRun method as a handler that keeps the dialog open. f is captured by value
    // because the parameter is gone once step returns.
    auto step = [&](void (FilesRun::*f)()) {
        return [&run, f](wn_window*, int) {
            (run.*f)();
            return DlgNext::Stay;
        };
    };
    s.actions = {
        {kList, step(&FilesRun::list_chosen)},
        {kEdit, step(&FilesRun::name_typed)},
        {kAdd, step(&FilesRun::add)},
        {kRemove, [&](wn_window*, int) { run.remove(false); return DlgNext::Stay; }},
        {kChosen, [&](wn_window*, int) { run.remove(true); return DlgNext::Stay; }},
        {kOk,
         [&](wn_window*, int) {
             // Ok is refused while nothing is chosen, so an accepted run returns at least one file
             // and null keeps its meaning of cancelled.
             if (picked().empty()) {
                 alert_chirps();
                 return DlgNext::Stay;
             }
             run.done = 1;
             return DlgNext::Close;
         }},
        {kCancel, [&](wn_window*, int) { run.done = 0; return DlgNext::Close; }},
        {kDlgEsc, [&](wn_window*, int) { run.done = 0; return DlgNext::Close; }},
        // The help topic's list is drawn in the ordinary style.
        {kHelp,
         [&](wn_window* w, int) {
             // Help is an action here and s.help stays unset, because the runner's own Help
             // handling would leave the cursor marking on.
             dlg_mark_cursor() = false;
             wn_titlea(w, title, attr_normal());
             help_show_topic(help_topic);
             wn_titlea(w, title, attr_hot());
             dlg_mark_cursor() = true;
             return DlgNext::Stay;
         }},
    };
    s.otherwise = [](wn_window*, int) {
        alert_chirps();
        return DlgNext::Stay;
    };
    // The handlers only change state; the lists, path and count are brought up to date here after
    // each of them.
    s.after = [&](wn_window* w) { run.redraw(w); };
    bool ran = dlg_run_dialog(run.d, s) != kDlgNoWindow;
    // Taken before the vector is cleared; from here on the next links hold the chain together.
    fsel_file_entry* first = picked().empty() ? nullptr : picked().front();
    // Only a cancelled run frees the files. After Ok they belong to the caller.
    if (run.done == 0) {
        fsel_free_files(first);
        first = nullptr;
    }
    picked().clear();
    // Without a window draw() was not called, so the marking is not on and there is no edited text
    // to pass on.
    if (ran) {
        dlg_mark_cursor() = false;
        fsel_copy_edit(run.d, fsel_file_dialog());
    }
    st.needs_write = st.wildcards_are_names = false;
    return ran ? first : nullptr;
}
