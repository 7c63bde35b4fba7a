// The file dialogs' shared state and the path operations behind them:
// changing directory, entering a listed directory, applying what the user
// typed. The dialogs (fsel.h) draw; this file decides.
#pragma once

#include <string>
#include <vector>

#include "ui/fsel_list.h"

struct FselState {
    std::string pattern = "*.*";        // fsel_pattern, kept between calls
    int mode = 0;                       // fsel_mode of the open dialog
    bool needs_write = false;           // fsel_needs_write, for one call
    bool wildcards_are_names = false;   // fsel_wildcards_are_names, for one call
    std::vector<fsel_entry> listing;    // of dirs().work_dir
};
FselState& fsel_state();

// What the path operations report to the open dialog. The defaults do
// nothing, so the operations can run without a screen.
struct FselView {
    virtual ~FselView() = default;
    virtual void invalid_drive() {}  // a drive letter the map does not know
    virtual void scan_failed() {}    // a directory that cannot be entered or read
};

// Makes path the current directory. 1 done, 0 failed.
int fsel_chdir(const std::string& path);

// Rebuilds the listing of dirs().work_dir with pattern; 0 or an errno.
int fsel_rebuild(const std::string& pattern);

// Enters a listed directory ("..": the parent) and rebuilds the listing with
// fsel_pattern. On failure (gone, no permission, unreadable) the path stays
// where it was, the view hears scan_failed and 0 is returned.
int fsel_enter(const std::string& name, FselView& view);

// Applies typed text to the path and pattern; as_file takes a name without
// wild cards as a file name rather than a subdirectory. 1 on success; 0 when
// it failed, with the path (and pattern) back where they were.
int fsel_apply_text(const std::string& typed, bool as_file, FselView& view);
