// The file and directory selection dialogs. Both work on one current path,
// dirs().work_dir, which is also the process's current directory while and
// after they run, so a bare file name they return opens relative to it.
// The path and the pattern are kept between calls.
#pragma once

#include <string>

#include "ui/file_list.h"
#include "ui/fsel_state.h"


// Dialog modes.
inline constexpr int kFselPath = 0;     // "Select a path": a directory
inline constexpr int kFselNewFile = 1;  // "Select a path and a new file name"
inline constexpr int kFselOldFile = 2;  // "Select a path and a file name"

// What the file dialog came to (callers keep it as a flag).
enum FselResult : int { kFselCancelled = 0, kFselChosen = 1 };

// Runs the file dialog. kFselChosen when the user chose, kFselCancelled
// when cancelled. In modes 1 and 2 out_name gets a bare file name in
// dirs().work_dir (the current directory); mode 0 leaves it alone. title is
// the window title (" Print File "), help_topic the topic of the Help button
// ("Print File").
FselResult fsel_file(int mode, std::string& out_name, const char* title, const char* help_topic);

// The full path of the last name fsel_file returned.
std::string fsel_last_path();

// The multi-file dialog: the chain of chosen files (the caller owns it and
// frees it with fsel_free_files), or null when cancelled.
fsel_file_entry* fsel_files(int mode, const char* title, const char* help_topic);
void fsel_free_files(fsel_file_entry* first);

// For the next call only: the caller will write to the chosen place (the
// capture command); the typed "*" and "?" are part of a name (Kermit send).
void fsel_set_needs_write();
void fsel_set_wildcards_are_names();

// Takes the dialogs' position from live().dialog_pos (run each time the
// setup record is applied). The multi-file dialog, 78 columns wide, keeps
// only the row.
void fsel_apply_setup();

// The capture command's chooser: a new file name in the dialog titled
// " Capture Text " (the place must be writable); the full path.
bool fsel_choose_capture_file(std::string* path);

// Reads the edit field and applies it as fsel_apply_text does; the edit
// field then shows fsel_pattern again.
int fsel_apply(int as_file);

// Texts of the dialogs.
inline constexpr const char* kFselNotFound = "File name and/or path does not exist.";
inline constexpr const char* kFselExists = "File exists, overwrite?";
inline constexpr const char* kFselInvalidDrive = "Invalid Drive";
inline constexpr const char* kFselLimit = "File selection limit has been reached";
inline constexpr const char* kFselNoPath = "System path not found";
inline constexpr const char* kFselWriteProtected = "Disk Write Protected";
inline constexpr const char* kFselDriveRetry = "Drive Not Ready, Retry?";
inline constexpr int kFselMaxSelected = 300;

// What ends the program when no directory can be entered: the program's
// wiring installs its shutdown (tests their own).
void fsel_set_fatal_hook(void (*fatal)());
