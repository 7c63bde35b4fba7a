// The directory listing of the file dialogs and the texts drawn from it:
// listing lines, the current-path display and the free-space figure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kFselMaxEntries = 600;
inline constexpr int kFselLineWidth = 25;
inline constexpr int kFselPathWidth = 40;
inline constexpr uint8_t kFselDirAttr = 16;

struct fsel_entry {
    std::string name;   // as stored on disk, or ".."
    uint64_t size = 0;
    uint8_t attr = 0;   // kFselDirAttr for a directory, 0 for a file
    bool is_dir() const { return attr == kFselDirAttr; }
};

// Builds the listing of dir: ".." unless dir is "/", then its
// subdirectories, then the regular files that match pattern (DOS wild cards,
// letters without case), each group in byte order, names beginning with "."
// left out, at most kFselMaxEntries in all (the first ones in that order).
// Entries that cannot be examined (a dangling link) are left out. Returns 0,
// or the errno of a directory that cannot be read; the listing then holds
// what was built before the failure (the ".." entry), so the user can leave.
int fsel_scan(const std::string& dir, const std::string& pattern, std::vector<fsel_entry>& out);

// A name as the cell screen shows it: UTF-8 characters the PC character set
// has become that character, others (and bytes that are not UTF-8) "?".
std::string fsel_display_name(const std::string& name);

// Typed text (PC characters, as the edit field holds them) as a file name
// of this system (UTF-8): the way back from fsel_display_name.
std::string fsel_typed_name(const std::string& typed);

// The 25-character listing line of an entry: a directory as its name and
// "<DIR>", a file as base name, extension and size (names that do not fit
// the 8 + 3 layout are shown whole or cut with "~" at the end).
std::string fsel_line(const fsel_entry& e);

// The 21-column line of a chosen file in the multi-file dialog: base name
// and extension, or the whole name (cut with "~") when it does not fit.
inline constexpr int kFselSelectedWidth = 21;
std::string fsel_selected_line(const std::string& name);

// The 40 columns of the current-path display: the path, or for a longer one
// its tail from a "/" so that it fits.
std::string fsel_path_text(const std::string& path);

// The figure of the free-space line: the free bytes of the file system
// holding dir.
std::string fsel_free_text(const std::string& dir);
inline constexpr const char* kFselBytesFree = " bytes free      ";
