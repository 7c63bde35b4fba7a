// What an attacker may plant in a receive directory under the name a file
// will arrive with: a link to a file outside, a dangling link, a FIFO, a
// directory. The real file system only; each protocol's tests use it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "rig/tempdir.h"

namespace xt {

enum class Planted { Link, Dangling, Fifo, Dir };

struct PlantedCase {
    const char* what;
    Planted kind;
};
inline constexpr PlantedCase kPlanted[] = {
    {"link", Planted::Link}, {"dangling link", Planted::Dangling}, {"FIFO", Planted::Fifo}, {"directory", Planted::Dir}};

// Plants kind at dir/name; "outside" (holding "keep") is where a link leads.
inline bool plant(const rig::TempDir& dir, const std::string& name, Planted kind) {
    dir.write("outside", "keep");
    const std::string at = dir.file(name);
    switch (kind) {
    case Planted::Link: return symlink(dir.file("outside").c_str(), at.c_str()) == 0;
    case Planted::Dangling: return symlink(dir.file("nowhere").c_str(), at.c_str()) == 0;
    case Planted::Fifo: return mkfifo(at.c_str(), 0600) == 0;
    case Planted::Dir: return mkdir(at.c_str(), 0700) == 0;
    }
    return false;
}

// Whether dir/name is a regular file (not a link).
inline bool is_regular(const rig::TempDir& dir, const std::string& name) {
    struct stat st {};
    return lstat(dir.file(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether dir/name is still the planted directory.
inline bool is_directory(const rig::TempDir& dir, const std::string& name) {
    struct stat st {};
    return lstat(dir.file(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Nothing was written through a link: the outside file is untouched and no
// file appeared where the dangling link pointed.
inline bool outside_untouched(const rig::TempDir& dir) {
    return dir.read("outside") == "keep" && access(dir.file("nowhere").c_str(), F_OK) != 0;
}

}  // namespace xt
