/*
 * Wraps the POSIX file calls so that callers get a bool, an optional or an empty string instead of
 * errno. Names are looked up and matched by DOS habits, without regard to letter case, on a file
 * system that may tell the cases apart. The data directories come from the environment, from the
 * place of the running executable or from an override kept in the context, and drive letters map
 * onto them. Seeding a directory uses the private helpers to make the target and add only the
 * files it lacks.
 */
#include "platform/files.h"

#include "platform/context.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// tolower is undefined for negative values other than EOF, so bytes above 0x7F go through unsigned
// char first.
bool iequal(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// An empty dir yields the bare name, which the system calls resolve against the current directory.
std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// One DOS name part ("*" stops at the end of the part, "?" matches one
// character or nothing at the end).
bool match_part(const char* p, const char* n) {
    for (; *p; ++p) {
        if (*p == '*') return true;
        if (*p == '?') {
            if (*n) ++n;
            continue;
        }
        // At the end of the name *n is the terminating zero, which differs from the pattern
        // character, so the loop returns before n could step past it.
        if (std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*n)))
            return false;
        ++n;
    }
    return *n == 0;
}

void split_ext(const std::string& s, std::string& base, std::string& ext) {
    auto dot = s.rfind('.');
    // A leading dot belongs to the base: .profile has no extension, while a.tar.gz splits into
    // a.tar and gz.
    if (dot == std::string::npos || dot == 0) {
        base = s;
        ext.clear();
    } else {
        base = s.substr(0, dot);
        ext = s.substr(dot + 1);
    }
}

bool copy_file(const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    // O_EXCL refuses a target that already exists, so the unlink below can only follow a file
    // created here.
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        close(in);
        return false;
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0 || write(out, buf, static_cast<size_t>(n)) != n) {
            ok = false;
            break;
        }
    }
    close(in);
    // close stands before ok in the test so that the descriptor is closed after a failed write
    // too; it can also report a write error that came late.
    ok = close(out) == 0 && ok;
    if (!ok) unlink(to.c_str());
    return ok;
}

bool make_dirs(const std::string& path) {
    if (path.empty() || is_dir(path)) return true;
    auto slash = path.rfind('/');
    // Parents are made first, by recursion on the part before the last slash; slash > 0 stops it
    // at the root. With only /a there, /a/b/c makes /a/b and then itself.
    if (slash != std::string::npos && slash > 0 && !make_dirs(path.substr(0, slash))) return false;
    // A failed mkdir still counts as success if the directory exists by now, made by another
    // process or, for a path with a trailing slash, by the recursion.
    return mkdir(path.c_str(), 0700) == 0 || is_dir(path);
}

}  // namespace

std::optional<std::string> find_nocase(const std::string& dir, const std::string& name) {
    std::string exact = join(dir, name);
    if (access(exact.c_str(), F_OK) == 0) return exact;
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> found;
    // Where several entries differ only in case, the first in directory order is taken, and that
    // order is not sorted.
    while (dirent* e = readdir(d)) {
        if (iequal(e->d_name, name)) {
            found = join(dir, e->d_name);
            break;
        }
    }
    closedir(d);
    return found;
}

bool has_wildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

bool wild_match(const std::string& pattern, const std::string& name) {
    // A lone * has no extension part, so without this shortcut the split below would let it match
    // only names without an extension.
    if (pattern == "*.*" || pattern == "*") return true;
    std::string pb, pe, nb, ne;
    split_ext(pattern, pb, pe);
    split_ext(name, nb, ne);
    // "NAME" without an extension in the pattern matches only names without one.
    return match_part(pb.c_str(), nb.c_str()) && match_part(pe.c_str(), ne.c_str());
}

uint64_t free_bytes(const std::string& path) {
    struct statvfs s {};
    if (statvfs(path.empty() ? "." : path.c_str(), &s) != 0) return 0;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize; the cast comes
    // first so that the product is formed in 64 bits.
    return static_cast<uint64_t>(s.f_bavail) * s.f_frsize;
}

// The name is looked at before the open, so nothing but a regular file is
// opened (opening some devices acts on them), and the descriptor after it,
// so a file swapped in between is refused as well.
std::optional<std::string> read_regular_file(const std::string& path, size_t limit) {
    struct stat named {};
    if (stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return std::nullopt;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    std::string text;
    // The size is only a hint for the reservation, capped by limit so that a huge file does not
    // claim memory for bytes that are not read.
    text.reserve(std::min(static_cast<size_t>(std::max<off_t>(opened.st_size, 0)), limit));
    char buf[65536];
    bool ok = true;
    while (text.size() < limit) {
        const ssize_t n = read(fd, buf, std::min(sizeof buf, limit - text.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    if (!ok) return std::nullopt;
    return text;
}

bool is_dir(const std::string& path) {
    struct stat s {};
    return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

bool is_file(const std::string& path) {
    struct stat s {};
    return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

std::string current_dir() {
    char buf[4096];
    if (getcwd(buf, sizeof buf)) return buf;
    return "/";
}

bool change_dir(const std::string& path) { return chdir(path.c_str()) == 0; }

std::string user_data_dir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over, as if it were not set.
    if (xdg && *xdg == '/') return join(xdg, "korvex");
    const char* home = std::getenv("HOME");
    if (home && *home) return join(join(home, ".local/share"), "korvex");
    return "";
}

void set_installed_data_dir(const std::string& dir) { context().installed_data_dir = dir; }

std::string executable_dir() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    // readlink writes no terminating zero, so the string is built from the returned length.
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
}

std::string installed_data_dir() {
    if (const std::string& d = context().installed_data_dir; !d.empty()) return d;
    const std::string exe = executable_dir();
#ifdef KX_BUILD_TREE
    // A program still in its build tree uses the source tree's data.
    const std::string build = KX_BUILD_TREE;
    // The character after the prefix must be a slash or the end, or /src/build2 would pass for a
    // program inside /src/build.
    if (!exe.empty() && exe.compare(0, build.size(), build) == 0 &&
        (exe.size() == build.size() || exe[build.size()] == '/'))
        if (is_dir(KX_SOURCE_DATA_DIR)) return KX_SOURCE_DATA_DIR;
#endif
    // An installed program: PREFIX/bin/korvex beside PREFIX/share/korvex,
    // wherever the prefix was moved; else the prefix it was built for.
    if (size_t slash = exe.rfind('/'); slash != std::string::npos) {
        // Cutting the last part of the executable's directory gives the prefix: /opt/k/bin leads
        // to /opt/k/share/korvex.
        std::string beside = exe.substr(0, slash) + "/share/korvex";
        if (is_dir(beside)) return beside;
    }
#ifdef KX_INSTALL_DATA_DIR
    return KX_INSTALL_DATA_DIR;
#else
    return "/usr/local/share/korvex";
#endif
}

std::string drive_dir(char letter) {
    switch (std::toupper(static_cast<unsigned char>(letter))) {
        case 'A': return user_data_dir();
        case 'B': return installed_data_dir();
        default: return "";
    }
}

bool seed_dir(const std::string& from, const std::string& to) {
    if (!make_dirs(to)) return false;
    DIR* d = opendir(from.c_str());
    // A source that cannot be opened is no failure: the result speaks only of the target
    // directory.
    if (!d) return is_dir(to);
    while (dirent* e = readdir(d)) {
        std::string src = join(from, e->d_name);
        if (!is_file(src)) continue;
        std::string dst = join(to, e->d_name);
        if (access(dst.c_str(), F_OK) != 0) copy_file(src, dst);
    }
    closedir(d);
    return is_dir(to);
}

}  // namespace platform
