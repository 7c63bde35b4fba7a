/*
 * Reads a directory into the listing and turns entries, paths and free space into text for the
 * dialogs. fsel_scan puts ".." first, then directories, then matching files, and fsel_line lays
 * out one of these entries. Names are kept as the file system gives them and read as UTF-8; for
 * display, fsel_display_name turns them into code page 437 with one byte per character, so sizes
 * in bytes equal screen columns. fsel_typed_name goes the other way for typed text. Nothing is
 * kept between calls.
 */
#include "ui/fsel_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "platform/files.h"
#include "platform/cp437.h"

namespace {

// Also passes on the -1 of next_utf8, since it is below 0x20; fsel_display_name shows both
// malformed bytes and control characters as "?".
int pc_code(long cp) {
    if (cp < 0x20) return -1;
    if (cp < 0x7F) return static_cast<int>(cp);
    return platform::unicode_to_cp437(static_cast<char32_t>(cp));
}

// Decodes one UTF-8 sequence at s[i]; advances i. -1 for a malformed one
// (i then moves past one byte).
long next_utf8(const std::string& s, size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
    // continuation byte matches none and gets 0.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
        ++i;
        return -1;
    }
    // The mask keeps the payload of the first byte, 0x1F for two bytes. C3 A9 gives 3, then (3 <<
    // 6) | 0x29 = 0xE9.
    long cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += static_cast<size_t>(len);
    return cp;
}

// Always returns exactly `width` characters, which must be at least 1; a "~" in the last one marks
// a cut name.
std::string fit(const std::string& text, size_t width) {
    if (text.size() <= width) return text + std::string(width - text.size(), ' ');
    return text.substr(0, width - 1) + "~";
}

// Right-aligned in width, with K, M or G once the digits would not fit.
std::string size_text(uint64_t size, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%*" PRIu64, width, size);
    const char* units = "KMGTPE";
    for (int u = 0; static_cast<int>(std::string(buf).size()) > width && u < 6; ++u) {
        // Rounds down. In a width of 8, 123456789 has nine digits and becomes 120563, shown as "
        // 120563K".
        size /= 1024;
        std::snprintf(buf, sizeof buf, "%*" PRIu64 "%c", width - 1, size, units[u]);
    }
    return buf;
}

}  // namespace

int fsel_scan(const std::string& dir, const std::string& pattern, std::vector<fsel_entry>& out) {
    out.clear();
    if (dir != "/") out.push_back({"..", 0, kFselDirAttr});
    DIR* d = opendir(dir.c_str());
    // ".." is already in the listing, so a directory that cannot be read still offers the way up.
    if (!d) return errno ? errno : ENOENT;
    // Each group keeps only its first kFselMaxEntries names in byte order
    // (a max-heap whose top is dropped), so a huge directory costs no more
    // memory than a full listing.
    auto by_name = [](const fsel_entry& a, const fsel_entry& b) { return a.name < b.name; };
    std::vector<fsel_entry> dirs_found, files;
    auto keep = [&](std::vector<fsel_entry>& group, fsel_entry e) {
        if (group.size() == static_cast<size_t>(kFselMaxEntries) && !by_name(e, group.front())) return;
        group.push_back(std::move(e));
        std::push_heap(group.begin(), group.end(), by_name);
        if (group.size() > static_cast<size_t>(kFselMaxEntries)) {
            std::pop_heap(group.begin(), group.end(), by_name);
            group.pop_back();
        }
    };
    int err = 0;
    for (;;) {
        // readdir returns null both at the end and on an error; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        dirent* e = readdir(d);
        if (!e) {
            err = errno;
            break;
        }
        // Skips hidden names along with "." and "..", the latter having been added above.
        if (e->d_name[0] == '.') continue;
        // A plain file that does not match needs no look at its inode.
        if (e->d_type == DT_REG && !platform::wild_match(pattern, e->d_name)) continue;
        struct stat st {};
        // Follows symbolic links: a link to a directory is listed as one, and a dangling link is
        // left out. Links also bypass the quick test above, so the pattern is tested again for
        // files below.
        if (fstatat(dirfd(d), e->d_name, &st, 0) != 0) continue;
        if (S_ISDIR(st.st_mode))
            keep(dirs_found, {e->d_name, 0, kFselDirAttr});
        else if (S_ISREG(st.st_mode) && platform::wild_match(pattern, e->d_name))
            keep(files, {e->d_name, static_cast<uint64_t>(st.st_size), 0});
    }
    closedir(d);
    // After a read error the groups are dropped, so no partial listing passes for a whole one.
    if (err) return err;
    std::sort_heap(dirs_found.begin(), dirs_found.end(), by_name);
    std::sort_heap(files.begin(), files.end(), by_name);
    for (auto* group : {&dirs_found, &files})
        for (auto& e : *group) {
            // The limit includes "..", and as directories go in first, files are the ones left
            // out.
            if (out.size() >= static_cast<size_t>(kFselMaxEntries)) return 0;
            out.push_back(std::move(e));
        }
    return 0;
}

std::string fsel_display_name(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        int pc = pc_code(next_utf8(name, i));
        out.push_back(pc < 0 ? '?' : static_cast<char>(pc));
    }
    return out;
}

std::string fsel_typed_name(const std::string& typed) {
    std::string out;
    for (char ch : typed) {
        auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out.push_back(ch);
            continue;
        }
        // Three bytes are enough, as no code page 437 character needs more in UTF-8.
        char utf8[3];
        out.append(utf8, static_cast<size_t>(platform::cp437_to_utf8(b, utf8)));
    }
    return out;
}

// All three layouts are 25 columns wide. "notes.txt" is split into columns of 8 and 4 with 8 for
// the size; a name beyond 8 and 3 stays whole in 13 columns, and its size gets 7.
std::string fsel_line(const fsel_entry& e) {
    std::string shown = fsel_display_name(e.name);
    if (e.is_dir()) return "  " + fit(shown, 13) + "<DIR>     ";
    auto dot = shown.rfind('.');
    std::string base = dot == std::string::npos || dot == 0 ? shown : shown.substr(0, dot);
    std::string ext = base.size() == shown.size() ? "" : shown.substr(dot + 1);
    if (base.size() <= 8 && ext.size() <= 3)
        return "  " + fit(base, 8) + " " + fit(ext, 4) + size_text(e.size, 8) + "  ";
    return "  " + fit(shown, 13) + " " + size_text(e.size, 7) + "  ";
}

// Both layouts give 21 columns, with a blank at each end that the LCD cursor frame can overwrite.
std::string fsel_selected_line(const std::string& name) {
    std::string shown = fsel_display_name(name);
    auto dot = shown.rfind('.');
    std::string base = dot == std::string::npos || dot == 0 ? shown : shown.substr(0, dot);
    std::string ext = base.size() == shown.size() ? "" : shown.substr(dot + 1);
    if (base.size() <= 8 && ext.size() <= 3) return " " + fit(base, 8) + " " + fit(ext, 3) + "        ";
    return " " + fit(shown, 19) + " ";
}

std::string fsel_path_text(const std::string& path) {
    std::string shown = fsel_display_name(path);
    if (shown.size() > static_cast<size_t>(kFselPathWidth)) {
        size_t from = shown.size() - (kFselPathWidth - 1);
        // Cuts at a slash so that the rest starts with a whole directory name. If the width were
        // 10, "/home/user/docs" would be searched from position 6 and give "/docs". With no slash
        // in that tail, the last characters that fit are shown.
        size_t slash = shown.find('/', from);
        shown = shown.substr(slash == std::string::npos ? shown.size() - kFselPathWidth : slash);
    }
    return shown + std::string(static_cast<size_t>(kFselPathWidth) - shown.size(), ' ');
}

std::string fsel_free_text(const std::string& dir) {
    return std::to_string(platform::free_bytes(dir));
}
