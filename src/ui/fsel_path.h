// Path and name rules of the file dialogs: splitting what the user typed,
// mapping drive letters to directories, normalising, the name check and the
// wild-card test. No screen, no dialog: everything here is a pure function of
// its arguments, the drive map and the file system.
#pragma once

#include <string>

// What the user typed, split: "A:" drive letter (0 when none), the directory
// part up to and including its last "/", the name after it, and the name's
// base and extension (split at the last dot, as the wild-card match does; a
// leading dot belongs to the base, so ".." and ".profile" have none).
struct FselParts {
    char drive = 0;
    std::string dir;
    std::string name;
    std::string base;
    std::string ext;
};
FselParts fsel_split(const std::string& typed);

// The directory a drive letter stands for ("" when the drive map has none,
// or it does not exist).
std::string fsel_drive_root(char drive);

// Absolute, lexically clean form of a path: no "//", no "." or ".."
// components, no trailing "/" except the root "/" itself. A relative path is
// taken relative to base.
std::string fsel_normalise(const std::string& path, const std::string& base);

// The parent of a directory ("/" for "/" and for its direct children).
std::string fsel_parent(const std::string& dir);

// "~" and "~/..." at the start of typed text stand for the home directory.
std::string fsel_expand_home(const std::string& typed);

// Where typed text points, as an absolute path relative to cwd: the drive's
// directory for "A:...", the home directory for "~/...". "" for a drive the
// map does not know.
std::string fsel_resolve(const std::string& typed, const std::string& cwd);

// The separator the dialogs refuse in typed text. "/" separates directories
// here, so the other slash takes its place.
inline constexpr char kFselRefused = '\\';

// A name fit for a new file: a base name, and no character of
// " + , / : ; < = > [ \ ] | in it. Dots are ordinary characters in names
// here, so "notes.tar.gz" is valid; "." and ".." are not names.
bool fsel_name_valid(const std::string& name);

// "*" or "?" in name, unless wildcards_are_names (the Kermit send command,
// whose peer expands patterns itself).
bool fsel_has_wild(const std::string& name, bool wildcards_are_names);

// True when typed text (relative to cwd) names an existing regular file, or,
// when its name holds a wild card, when some regular file matches it.
bool fsel_names_existing_file(const std::string& typed, const std::string& cwd);
