// Files and drives: case-free name lookup, DOS wild cards, free space, the
// data directories and the drive map used by the help-file search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The entry of dir whose name equals name ignoring letter case (an exact
// match wins); the full path, or nothing.
std::optional<std::string> find_nocase(const std::string& dir, const std::string& name);

// DOS wild-card match: "*" and "?" within the name and the extension,
// "*.*" matches every name, letters compare without case.
bool wild_match(const std::string& pattern, const std::string& name);
bool has_wildcards(const std::string& name);

// Free bytes on the file system holding path (statvfs), 0 when unknown.
uint64_t free_bytes(const std::string& path);

// The contents of the regular file at path (a link to one is followed), at
// most limit bytes of it: what lies beyond is not read. Nothing when there
// is no such file or it is something else (a FIFO, a device, a directory),
// which is never opened for reading, and when it cannot be read. The open
// does not block, so a FIFO put there in place of the file cannot hold the
// caller. Settings files and lists are read through it.
std::optional<std::string> read_regular_file(const std::string& path, size_t limit);

bool is_dir(const std::string& path);
bool is_file(const std::string& path);
std::string current_dir();
bool change_dir(const std::string& path);

// $XDG_DATA_HOME/korvex, else ~/.local/share/korvex (not created).
std::string user_data_dir();
// The installed data directory: for a program in its build tree the source
// tree's data/; else share/korvex beside the executable's bin/ (PREFIX/bin/
// korvex finds PREFIX/share/korvex, wherever it was installed), else the
// install prefix's share/korvex.
std::string installed_data_dir();
// Replaces the installed data directory (tests; "" restores the default).
void set_installed_data_dir(const std::string& dir);

// Drives A: to E: mapped to directories ("" when unmapped): A: the user data
// directory, B: the installed data directory.
std::string drive_dir(char letter);

// Copies every regular file of from into to (creating to), keeping files that
// already exist in to. True when to exists afterwards.
bool seed_dir(const std::string& from, const std::string& to);

}  // namespace platform
