// What the two file dialogs share: the path and free-space lines, the
// entry into the current path, the view that turns path failures into
// sounds and boxes.
#pragma once

#include <string>

#include "ui/dlg.h"
#include "ui/fsel_state.h"

// The view of an open dialog: "Invalid Drive" in a box, a chirp for a
// directory that cannot be read.
struct FselDialogView : FselView {
    void invalid_drive() override;
    void scan_failed() override;
};

// Enters dirs().work_dir, else the help directory, else the nearest
// directory above the work path that still exists. False (after "System
// path not found") when none can be entered.
bool fsel_enter_work_dir();

void fsel_show_path(wn_window* w);
void fsel_show_free(wn_window* w);
void fsel_show_prompt(wn_window* w, int width, const char* prompt);
// Sets a list to the listing, from its first line.
void fsel_reset_list(dlg_list* list);

// Edit field text of a dialog (control 0), and putting fsel_pattern back.
std::string fsel_edit_text(dlg_dialog* d);
void fsel_edit_show_pattern(dlg_dialog* d);

// Makes the edit text of the dialog the one `from` holds (the two dialogs
// share what was typed last).
void fsel_copy_edit(dlg_dialog* from, dlg_dialog* to);

// The two dialogs, built on first use; fsel_file hands its edit text to
// the multi-file dialog once that exists, and the other way round.
dlg_dialog* fsel_file_dialog();
dlg_dialog*& fsel_files_dialog_slot();

void fsel_fatal();
