/*
 * Moves the file dialogs from one directory to another. Entering a listed directory and applying
 * typed text both work out a target and a pattern first, then hand them to one shared step that
 * changes the process's directory, records it in dirs().work_dir and scans it. When that step
 * fails, it goes back to the old directory and scans that again. The state sits in the UI context
 * and outlives a single dialog call.
 */
#include "ui/fsel_state.h"

#include <unistd.h>

#include "settings/dirs.h"
#include "ui/fsel_path.h"
#include "ui/context.h"

FselState& fsel_state() { return ui::context().fsel; }

int fsel_chdir(const std::string& path) {
    return !path.empty() && chdir(path.c_str()) == 0 ? 1 : 0;
}

int fsel_rebuild(const std::string& pattern) {
    return fsel_scan(dirs().work_dir, pattern, fsel_state().listing);
}

namespace {

// Puts path and pattern back as they were before a failed step.
int restore(const std::string& dir, const std::string& pattern) {
    dirs().work_dir = dir;
    fsel_state().pattern = pattern;
    fsel_chdir(dir);
    fsel_rebuild(pattern);
    return 0;
}

// Changes to target and lists it with pattern. 1 done; 0 with the old path
// back (the view hears of an unreadable directory).
int change_and_list(const std::string& target, const std::string& pattern, FselView& view,
                    bool chirp_on_chdir) {
    // Copies, not references: work_dir is overwritten below while its old value is still needed.
    const std::string old_dir = dirs().work_dir;
    const std::string old_pattern = fsel_state().pattern;
    if (!fsel_chdir(target)) {
        // Entering a listed directory reports a failed chdir; for typed text only the 0 tells of
        // it. An unreadable directory is reported in both cases.
        if (chirp_on_chdir) view.scan_failed();
        return restore(old_dir, old_pattern);
    }
    // fsel_rebuild scans work_dir, so this has to come before it, and only after the chdir has
    // succeeded.
    dirs().work_dir = target;
    if (fsel_rebuild(pattern) != 0) {
        view.scan_failed();
        // The failed scan has already replaced the listing, so the old directory must be scanned
        // again.
        return restore(old_dir, old_pattern);
    }
    return 1;
}

}  // namespace

int fsel_enter(const std::string& name, FselView& view) {
    const std::string& wd = dirs().work_dir;
    std::string target = name == ".." ? fsel_parent(wd) : fsel_normalise(path_join(wd, name), "/");
    return change_and_list(target, fsel_state().pattern, view, true);
}

int fsel_apply_text(const std::string& typed, bool as_file, FselView& view) {
    auto& st = fsel_state();
    const std::string wd = dirs().work_dir;
    const std::string old_pattern = st.pattern;
    if (typed.empty() || typed.find(kFselRefused) != std::string::npos) return 0;
    const std::string t = fsel_expand_home(typed);
    const FselParts p = fsel_split(t);

    // A bare name: "src" leads into that subdirectory, "*.c" becomes the pattern for the current
    // directory, and so does "notes.txt" with as_file.
    if (!p.drive && p.dir.empty()) {
        std::string target = wd;
        std::string pattern = st.pattern;
        if (t == "..")
            target = fsel_parent(wd);
        else if (!fsel_has_wild(p.name, st.wildcards_are_names) && !as_file && !p.base.empty())
            target = fsel_normalise(path_join(wd, p.name), "/");
        else
            pattern = p.name;
        st.pattern = pattern;
        if (change_and_list(target, pattern, view, false)) return 1;
        st.pattern = old_pattern;
        return 0;
    }

    std::string base_dir = wd;
    if (p.drive) {
        base_dir = fsel_drive_root(p.drive);
        if (base_dir.empty()) {
            view.invalid_drive();
            return 0;
        }
    }
    std::string target = base_dir;
    if (!p.dir.empty()) {
        std::string dir = p.dir;
        // An absolute dir would make fsel_normalise ignore base_dir, so "A:/x/" is made relative
        // first.
        if (p.drive)
            while (!dir.empty() && dir[0] == '/') dir.erase(0, 1);
        target = fsel_normalise(dir, base_dir);
    }
    std::string n = p.name.empty() ? st.pattern : p.name;
    if (!fsel_has_wild(n, st.wildcards_are_names) && !as_file) {
        target = fsel_normalise(path_join(target, n), "/");
        n = st.pattern;
    }
    if (!change_and_list(target, n, view, false)) return 0;
    if (!p.name.empty()) st.pattern = n;
    return 1;
}
