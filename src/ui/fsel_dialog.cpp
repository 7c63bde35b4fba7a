// fsel_file: the one-file dialog in its three modes, and what both dialogs
// share.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "settings/dirs.h"
#include "settings/views.h"
#include "platform/bell.h"
#include "platform/files.h"
#include "ui/dlg_internal.h"
#include "ui/fsel.h"
#include "ui/fsel_internal.h"
#include "ui/fsel_path.h"
#include "ui/context.h"
#include "ui/dlg_runner.h"
#include "ui/help.h"
#include "ui/msg.h"

namespace {

constexpr int kWidth = 58, kHeight = 21;
// Control indexes, in the order build() adds the controls. The results of dlg_run are matched
// against them, so a control added or moved there must be renumbered here.
constexpr int kEdit = 0, kList = 1, kOk = 2, kCancel = 3, kHelp = 4;

FselDialogs& dialogs() { return ui::context().fsel_dialogs; }

const char* prompt_of(int mode) {
    switch (mode) {
        case kFselPath: return "Select a path";
        case kFselNewFile: return "Select a path and a new file name";
        default: return "Select a path and a file name";
    }
}

// Files are drawn as disabled unless an existing file is wanted, which matches list_chosen(): it
// only beeps on them in the other modes. Directories can be picked in every mode.
uint8_t entry_attr(const fsel_entry& e, int state) {
    bool pickable = e.is_dir() || fsel_state().mode == kFselOldFile;
    if (!pickable) return state == 1 ? attr_disabled_focus() : attr_disabled();
    if (state == 1) return attr_focus();
    return live_monitor_type() == kMonitorMono ? attr_hot() : attr_normal();
}

void draw_entry(wn_window* w, int row, int col, int line, int state) {
    const auto& v = fsel_state().listing;
    // A listing shorter than the list control leaves rows with no entry behind them; those draw
    // nothing.
    if (line < 0 || line >= static_cast<int>(v.size())) return;
    const fsel_entry& e = v[static_cast<size_t>(line)];
    wn_putsa(w, row, col, fsel_line(e).c_str(), entry_attr(e, state));
}

// Creates the dialog on the first call and keeps it in its slot. Later calls return the same
// object, so its position and edit text last from one run to the next.
dlg_dialog* build() {
    dlg_dialog*& d = dialogs().file.get();
    if (!d) {
        d = dlg_create(true, true);
        dlg_add_edit(d, 3, 14, "*.*", 70, 41);
        dlg_add_list(d, 5, 6, 11, kFselLineWidth, draw_entry);
        dlg_add_button(d, 6, 42, "   Ok   ", 3, 'O', true);
        dlg_add_button(d, 10, 42, " Cancel ", 1, 'C', false);
        dlg_add_button(d, 14, 42, "  Help  ", 2, 'H', false);
        d->row = remembered_pos(kPosPathSelect).row;
        d->col = remembered_pos(kPosPathSelect).col;
    }
    return d;
}

// A place the capture command may write to: the file when it exists, else
// its directory. There are no write-protected floppies here; a place that
// cannot be written is reported as one.
bool writable(const std::string& name) {
    std::string path = path_join(dirs().work_dir, name);
    if (access(path.c_str(), F_OK) == 0) return access(path.c_str(), W_OK) == 0;
    return access(dirs().work_dir.c_str(), W_OK) == 0;
}

}  // namespace

void FselDialogView::invalid_drive() { msg_error(kFselInvalidDrive); }
void FselDialogView::scan_failed() { alert_chirps(); }

void fsel_set_fatal_hook(void (*fatal)()) { dialogs().fatal = fatal; }
void fsel_fatal() {
    // The program's wiring installs its shutdown; with none the process ends.
    if (dialogs().fatal)
        dialogs().fatal();
    else
        std::exit(1);
}

// Makes work_dir and the process's directory agree. It tries work_dir (help_dir when that is
// empty), then help_dir, then the parents of the first choice, and stores in work_dir the one that
// could be entered.
bool fsel_enter_work_dir() {
    std::string& wd = dirs().work_dir;
    const std::string& help = dirs().help_dir;
    std::string want = fsel_normalise(wd.empty() ? help : wd, platform::current_dir());
    if (fsel_chdir(want)) {
        wd = want;
        return true;
    }
    if (!help.empty() && fsel_chdir(help)) {
        wd = fsel_normalise(help, "/");
        return true;
    }
    // Climbs towards the root: for /a/b/c it tries /a/b, /a and then /. The test for "/" comes
    // after the attempt, so the root itself is tried before giving up.
    for (std::string p = fsel_parent(want);; p = fsel_parent(p)) {
        if (fsel_chdir(p)) {
            wd = p;
            return true;
        }
        if (p == "/") break;
    }
    msg_error(kFselNoPath);
    fsel_fatal();
    // Reached when an installed hook returns. As the result of prepare, false keeps the dialog
    // from running without a directory.
    return false;
}

void fsel_show_path(wn_window* w) {
    MouseOff off;
    wn_putsa(w, 1, 16, fsel_path_text(dirs().work_dir).c_str(), attr_hot());
}

void fsel_show_free(wn_window* w) {
    MouseOff off;
    std::string n = fsel_free_text(dirs().work_dir);
    wn_putsa(w, 18, 7, n.c_str(), attr_hot());
    wn_putsa(w, 18, 7 + static_cast<int>(n.size()), kFselBytesFree, attr_normal());
}

void fsel_show_prompt(wn_window* w, int width, const char* prompt) {
    MouseOff off;
    int len = static_cast<int>(std::string(prompt).size());
    // Centres the prompt: "Select a path" has 13 characters, so in a width of 58 it starts at
    // column (58 - 13) / 2 = 22. A prompt wider than the window starts at column 0.
    wn_putsa(w, 20, std::max(0, (width - len) / 2), prompt, attr_hot());
}

// Call this after each change of the listing. The control keeps its own line count and cursor,
// which would otherwise still describe the old entries.
void fsel_reset_list(dlg_list* list) {
    list->line_count = static_cast<int16_t>(fsel_state().listing.size());
    list->top = 0;
    list->cursor = 0;
}

std::string fsel_edit_text(dlg_dialog* d) { return fsel_typed_name(dlg_edit_text(d, 0)); }
void fsel_edit_show_pattern(dlg_dialog* d) {
    dlg_edit_set(d, 0, fsel_display_name(fsel_state().pattern).c_str());
}
void fsel_copy_edit(dlg_dialog* from, dlg_dialog* to) { dlg_edit_set(to, 0, dlg_edit_text(from, 0)); }

dlg_dialog* fsel_file_dialog() { return build(); }

// Builds the one-file dialog if need be, so the position has somewhere to go. The multi-file
// dialog is touched only when it already exists, since its own build() reads the same remembered
// row.
void fsel_apply_setup() {
    dlg_dialog* d = build();
    d->row = remembered_pos(kPosPathSelect).row;
    d->col = remembered_pos(kPosPathSelect).col;
    if (dlg_dialog* m = fsel_files_dialog_slot()) m->row = d->row;
}
dlg_dialog*& fsel_files_dialog_slot() { return dialogs().files.get(); }

void fsel_set_needs_write() { fsel_state().needs_write = true; }
void fsel_set_wildcards_are_names() { fsel_state().wildcards_are_names = true; }
// Joins the name with work_dir as it is at the time of the call, so ask before the directory
// changes again.
std::string fsel_last_path() { return path_join(dirs().work_dir, dialogs().last_name); }

bool fsel_choose_capture_file(std::string* path) {
    std::string name;
    // Must be set just before fsel_file, which reads the flag while it runs and clears it at its
    // end.
    fsel_set_needs_write();
    if (!fsel_file(kFselNewFile, name, " Capture Text ", "Capture Text")) return false;
    if (path) *path = fsel_last_path();
    return true;
}

int fsel_apply(int as_file) {
    dlg_dialog* d = build();
    FselDialogView view;
    int r = fsel_apply_text(fsel_edit_text(d), as_file != 0, view);
    fsel_edit_show_pattern(d);
    // Null unless the one-file dialog is on screen, in which case the path shown may need to
    // follow the new directory.
    if (dialogs().open) fsel_show_path(dialogs().open);
    return r;
}

namespace {

// One run of the one-file dialog.
struct FileRun {
    FileRun(int m, std::string& name, const char* t) : mode(m), out_name(name), title(t) {}
    int mode;
    std::string& out_name;
    const char* title;
    dlg_dialog* d = build();
    // Members are initialised in the order they are declared, so d has to stay above this line.
    dlg_list* list = d->controls[kList].list();
    FselDialogView view;
    int result = -1;  // a FselResult once decided

    void redraw(wn_window* w) {
        MouseOff off;
        fsel_edit_show_pattern(d);
        dlg_draw(w, d);
        decorate(w);
    }
    void decorate(wn_window* w) {
        dlg_box(w, 2, 13, 4, 56, false, attr_normal());
        fsel_show_path(w);
        fsel_show_free(w);
    }
    // The runner calls this with the mouse hidden and draws the controls afterwards. The rebuild
    // must come before fsel_reset_list, which takes its line count from the listing, and the
    // window is noted in open so that fsel_apply can update the path.
    void draw(wn_window* w) {
        dialogs().open = w;
        wn_putsa(w, 1, 1, "Current Path:  ", attr_normal());
        wn_putsa(w, 3, 1, "File Name:", attr_normal());
        fsel_rebuild(fsel_state().pattern);
        fsel_reset_list(list);
        d->focus = kEdit;
        fsel_edit_show_pattern(d);
        decorate(w);
        fsel_show_prompt(w, kWidth, prompt_of(mode));
    }

    // The name left in fsel_pattern by applying it as a file is the answer;
    // the pattern goes back to what it was.
    void answer(const std::string& old_pattern) {
        // With the pattern *.c and main.c applied as a file, out_name becomes main.c and the
        // listing shows *.c again. The name must be copied out before the pattern is restored.
        FselState& st = fsel_state();
        out_name = st.pattern;
        st.pattern = old_pattern;
        fsel_rebuild(st.pattern);
        result = kFselChosen;
    }

    // A list line chosen: a directory is entered, a file (an existing one
    // wanted) is the answer.
    DlgNext list_chosen(wn_window* w) {
        const FselState& st = fsel_state();
        int n = list->current_line();
        if (n < 0 || n >= static_cast<int>(st.listing.size())) return DlgNext::Stay;
        // A copy, not a reference: entering a directory can replace the listing that holds the
        // entry.
        const fsel_entry e = st.listing[static_cast<size_t>(n)];
        if (e.is_dir()) {
            fsel_enter(e.name, view);
            fsel_reset_list(list);
            redraw(w);
            return DlgNext::Stay;
        }
        if (mode != kFselOldFile) {
            beep();
            return DlgNext::Stay;
        }
        out_name = e.name;
        result = kFselChosen;
        return DlgNext::Close;
    }

    // The typed text names an existing file: the answer (a new file only
    // once the user confirms replacing it). False when the user declined.
    bool existing_file(wn_window* w, const std::string& typed, const std::string& old_pattern) {
        // True with result still undecided: name_typed() then redraws, which puts the pattern back
        // in the field, and the dialog stays open.
        if (mode == kFselPath) return true;  // a file does not name a directory
        if (mode == kFselNewFile) {
            wn_titlea(w, title, attr_normal());
            MsgAnswer ok = msg_confirm(kFselExists);
            wn_titlea(w, title, attr_hot());
            // On false, name_typed() returns without a redraw, so the declined name stays in the
            // edit field and can be changed.
            if (!ok) return false;
        }
        if (apply(w, typed, true)) {
            answer(old_pattern);
        } else {
            msg_error(kFselNotFound);
            fsel_reset_list(list);
        }
        return true;
    }

    // The path line is refreshed whatever the outcome, since applying text can move the work
    // directory.
    int apply(wn_window* w, const std::string& typed, bool as_file) {
        int ok = fsel_apply_text(typed, as_file, view);
        fsel_show_path(w);
        return ok;
    }

    // Enter on the name, or Ok: a pattern or ".." changes the listing, a
    // directory is entered, a file name is the answer.
    DlgNext name_typed(wn_window* w) {
        FselState& st = fsel_state();
        const std::string typed = fsel_edit_text(d);
        // Saved before anything is applied, because fsel_apply_text may replace the pattern even
        // for text that is refused in the end.
        const std::string old_pattern = st.pattern;
        const FselParts p = fsel_split(typed);
        // The order of these tests decides what the text means: a pattern or "..", then an
        // existing file, then a directory, and only then a new file name. In new-file mode the
        // name of an existing directory is therefore entered, while an unused name such as new.txt
        // falls through to the second apply and becomes the answer.
        if (fsel_has_wild(p.name, st.wildcards_are_names) || typed == "..") {
            if (mode == kFselPath && typed == "*.*") {
                // When a path is wanted, *.* accepts the current directory as it stands; other
                // patterns only list again.
                result = kFselChosen;
                return DlgNext::Close;
            }
            apply(w, typed, false);
            fsel_reset_list(list);
        } else if (fsel_names_existing_file(typed, dirs().work_dir)) {
            if (!existing_file(w, typed, old_pattern)) return DlgNext::Stay;
        } else if (apply(w, typed, false)) {
            fsel_reset_list(list);
        } else if (mode == kFselNewFile && apply(w, typed, true) && fsel_name_valid(st.pattern) &&
                   !fsel_has_wild(st.pattern, st.wildcards_are_names)) {
            answer(old_pattern);
        } else {
            // Nothing accepted the text, or the new name was not valid. The old pattern and its
            // listing come back before the message, so the failed attempt leaves no trace in them.
            st.pattern = old_pattern;
            fsel_rebuild(st.pattern);
            msg_error(kFselNotFound);
            fsel_reset_list(list);
        }
        // Checked after answer() has put the pattern back, so a refusal only has to make the
        // result undecided again and the dialog goes on.
        if (result == kFselChosen && st.needs_write && !writable(out_name)) {
            msg_error(kFselWriteProtected);
            result = -1;
        }
        if (result >= 0) return DlgNext::Close;
        redraw(w);
        return DlgNext::Stay;
    }
};

}  // namespace

FselResult fsel_file(int mode, std::string& out_name, const char* title, const char* help_topic) {
    FselState& st = fsel_state();
    // Set before the window is drawn, because entry_attr() reads the mode to colour the list.
    st.mode = mode;
    FileRun run(mode, out_name, title);
    dlg_dialog* d = run.d;
    DlgSpec s;
    s.width = kWidth;
    s.height = kHeight;
    s.title = title;
    s.fallback_row = 2;
    s.fallback_col = 10;
    s.reset_after = true;
    s.prepare = [](wn_window*) { return fsel_enter_work_dir(); };
    // The handlers refer to run, which is a local; that holds because dlg_run_dialog does not
    // return until the dialog has closed.
    s.draw = [&](wn_window* w) { run.draw(w); };
    s.help = kHelp;
    s.help_topic = help_topic;
    s.show_help = help_show_topic;
    auto cancel = [&](wn_window*, int) {
        run.result = kFselCancelled;
        return DlgNext::Close;
    };
    auto typed = [&](wn_window* w, int) { return run.name_typed(w); };
    s.actions = {{kList, [&](wn_window* w, int) { return run.list_chosen(w); }},
                 {kOk,
                  [&](wn_window* w, int) {
                      // With only a path wanted, Ok takes the current directory and ignores what
                      // is in the edit field. Enter in that field still goes through name_typed().
                      if (mode != kFselPath) return run.name_typed(w);
                      run.result = kFselChosen;
                      return DlgNext::Close;
                  }},
                 {kEdit, typed},
                 {kCancel, cancel},
                 {kDlgEsc, cancel}};
    // Without this the runner would close the dialog on a result that has no action.
    s.otherwise = [](wn_window*, int) { return DlgNext::Stay; };
    // Forgets the window before it is closed, so a later fsel_apply does not draw into it.
    s.closing = [](wn_window*) { dialogs().open = nullptr; };
    bool ran = dlg_run_dialog(d, s) != kDlgNoWindow;
    if (ran) {
        // A cancelled run drops the half-typed text here, before the copy below hands the field to
        // the multi-file dialog.
        if (run.result == kFselCancelled) fsel_edit_show_pattern(d);
        if (run.result == kFselChosen && mode != kFselPath) dialogs().last_name = out_name;
        if (fsel_files_dialog_slot()) fsel_copy_edit(d, fsel_files_dialog_slot());
    }
    // Cleared whether or not the dialog ran, so the flags cannot leak into the next call.
    st.needs_write = st.wildcards_are_names = false;
    // A result still at -1, as when no window opened, counts as cancelled.
    return run.result == kFselChosen ? kFselChosen : kFselCancelled;
}
