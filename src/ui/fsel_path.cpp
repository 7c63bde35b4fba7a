/*
 * Turns typed text into absolute paths and judges the names in it. Text goes through home
 * expansion, then a split into drive, directory and name, and ends in a lexical clean-up that
 * works on the string alone. A drive letter replaces the base directory with the one from the
 * drive map, and an empty string is the answer when that directory is not usable. The test for
 * existing files builds on the same steps before it asks the file system. No state is kept between
 * calls.
 */
#include "ui/fsel_path.h"

#include <dirent.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/files.h"

// The drive is cut off before the search for "/", so "c:docs/notes.tar.gz" gives drive C, dir
// "docs/", name "notes.tar.gz", base "notes.tar" and ext "gz".
FselParts fsel_split(const std::string& typed) {
    FselParts p;
    std::string rest = typed;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        p.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
        rest.erase(0, 2);
    }
    auto slash = rest.rfind('/');
    if (slash != std::string::npos) {
        p.dir = rest.substr(0, slash + 1);
        p.name = rest.substr(slash + 1);
    } else {
        p.name = rest;
    }
    auto dot = p.name.rfind('.');
    // ".." has its last dot at index 1, so the dot == 0 test alone would split it into base "."
    // and an empty extension.
    if (p.name == "." || p.name == ".." || dot == std::string::npos || dot == 0) {
        p.base = p.name;
    } else {
        p.base = p.name.substr(0, dot);
        p.ext = p.name.substr(dot + 1);
    }
    return p;
}

std::string fsel_drive_root(char drive) {
    std::string dir = platform::drive_dir(drive);
    if (dir.empty() || dir[0] != '/' || !platform::is_dir(dir)) return "";
    return fsel_normalise(dir, "/");
}

std::string fsel_normalise(const std::string& path, const std::string& base) {
    std::string full = path.empty() ? base : path;
    if (full.empty() || full[0] != '/') full = (base.empty() ? std::string("/") : base) + "/" + full;
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= full.size()) {
        size_t j = full.find('/', i);
        if (j == std::string::npos) j = full.size();
        std::string part = full.substr(i, j - i);
        if (part == "..") {
            // At the root there is nothing left to remove and the ".." is dropped:
            // "/a/../../b//c/" becomes "/b/c".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

std::string fsel_parent(const std::string& dir) {
    auto slash = dir.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return dir.substr(0, slash);
}

std::string fsel_expand_home(const std::string& typed) {
    if (typed.empty() || typed[0] != '~' || (typed.size() > 1 && typed[1] != '/')) return typed;
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') return typed;
    return std::string(home) + typed.substr(1);
}

std::string fsel_resolve(const std::string& typed, const std::string& cwd) {
    std::string t = fsel_expand_home(typed);
    FselParts p = fsel_split(t);
    if (p.drive) {
        std::string root = fsel_drive_root(p.drive);
        if (root.empty()) return "";
        // Without its leading slashes "A:/x" is relative and lands below the drive's directory;
        // left absolute, it would make fsel_normalise ignore root.
        std::string rest = t.substr(2);
        while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
        return fsel_normalise(rest, root);
    }
    return fsel_normalise(t, cwd);
}

bool fsel_name_valid(const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    for (char c : name)
        switch (c) {
            case '"': case '+': case ',': case '/': case ':': case ';': case '<':
            case '=': case '>': case '[': case '\\': case ']': case '|':
                return false;
            default:
                break;
        }
    return true;
}

bool fsel_has_wild(const std::string& name, bool wildcards_are_names) {
    return !wildcards_are_names && platform::has_wildcards(name);
}

bool fsel_names_existing_file(const std::string& typed, const std::string& cwd) {
    FselParts p = fsel_split(fsel_expand_home(typed));
    // Text that ends in "/" or in a dot name points at a directory, so it cannot name a file.
    if (p.name.empty() || p.name == "." || p.name == "..") return false;
    std::string path = fsel_resolve(typed, cwd);
    if (path.empty()) return false;
    if (!platform::has_wildcards(p.name)) return platform::is_file(path);
    // The pattern is the last component of path, so the parent is the directory to search.
    std::string dir = fsel_parent(path);
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.' || !platform::wild_match(p.name, e->d_name)) continue;
        if (platform::is_file(dir + "/" + e->d_name)) {
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}
