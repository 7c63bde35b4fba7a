/*
 * Keeps the phone list in memory and moves it to and from phone.lst as raw fixed-size records.
 * Loading turns the file's bytes into entries and saving turns the entries back into one image,
 * both on the path that pl_path picks. Sorting and line drawing read the text fields through
 * pl_field, so a field without a terminator stays within its bounds. The list itself sits in the
 * dial context and is shared by loading, saving and drawing, while pl_sort works on whatever
 * vector it is given.
 */
#include "dial/phone_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "dial/context.h"
#include "platform/files.h"
#include "settings/dirs.h"
#include "settings/line_text.h"
#include "ui/attrs.h"
#include "ui/wn.h"

PhoneList& phone_list() { return dial::context().phone; }

std::vector<phone_entry> pl_parse(const uint8_t* bytes, size_t size) {
    std::vector<phone_entry> out;
    out.reserve(size / kPhoneEntrySize);
    // A record is taken only when all of it fits: 250 bytes give records at 0 and 112, and the
    // last 26 bytes are left out.
    for (size_t at = 0; at + kPhoneEntrySize <= size; at += kPhoneEntrySize) {
        phone_entry e;
        std::memcpy(&e, bytes + at, kPhoneEntrySize);
        out.push_back(e);
    }
    return out;
}

std::string pl_image(const std::vector<phone_entry>& entries) {
    std::string out;
    out.reserve(entries.size() * kPhoneEntrySize);
    for (const phone_entry& e : entries) {
        out.append(reinterpret_cast<const char*>(&e), kPhoneEntrySize);
    }
    return out;
}

std::string pl_path() {
    const std::string& dir = dirs().help_dir;
    if (auto found = platform::find_nocase(dir, "phone.lst")) return *found;
    return path_join(dir, "phone.lst");
}

void pl_load() {
    PhoneList& pl = phone_list();
    // Set before the read, so a missing file also counts as loaded, with an empty list.
    pl.loaded = true;
    pl.entries.clear();
    // Anything but a regular file (a FIFO, a device, a directory) is a
    // missing list; the entries past the most the list can show are not read.
    const std::optional<std::string> bytes = platform::read_regular_file(pl_path(), kPhoneListMaxBytes);
    if (!bytes) return;
    pl.entries = pl_parse(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
}

bool pl_save() {
    const std::string path = pl_path();
    const std::string tmp = path + ".tmp";
    const std::string image = pl_image(phone_list().entries);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat old {};
    // The new file takes over the old one's permission bits, because the rename would otherwise
    // leave it with those given at creation.
    if (stat(path.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
    size_t put = 0;
    // write may take only part of the data, so the loop goes on from where it stopped. An error
    // leaves put short of the size, which the next test catches.
    while (put < image.size()) {
        ssize_t n = write(fd, image.data() + put, image.size() - put);
        if (n <= 0) break;
        put += static_cast<size_t>(n);
    }
    // The data is flushed before the rename, so the name does not move to a file whose contents
    // are still unwritten.
    bool ok = put == image.size() && fsync(fd) == 0;
    // close stands first in the condition so that it runs even when the write has already failed.
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp.c_str(), path.c_str()) == 0) return true;
    unlink(tmp.c_str());
    return false;
}

// Digits compare as characters, not as values: "10" comes before "9". Bytes are taken as unsigned,
// which puts those above 127 after the ASCII letters, and a text that is the start of a longer one
// comes first.
int pl_compare(const std::string& a, const std::string& b) {
    auto fold = [](char c) {
        unsigned char u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : static_cast<int>(u);
    };
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        int d = fold(a[i]) - fold(b[i]);
        if (d) return d;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

void pl_sort(std::vector<phone_entry>& entries, PlOrder order) {
    // Each entry in the old order goes before the first sorted entry it
    // must precede, else at the tail: equal keys keep their order.
    auto precedes = [order](const phone_entry& sorted, const phone_entry& e) {
        switch (order) {
            case PlOrder::NameAscending: return pl_compare(pl_field(sorted.name), pl_field(e.name)) > 0;
            // The test is strict here too, so equal names keep their old order in a descending
            // sort instead of being reversed.
            case PlOrder::NameDescending: return pl_compare(pl_field(sorted.name), pl_field(e.name)) < 0;
            case PlOrder::Number: return pl_compare(pl_field(sorted.number), pl_field(e.number)) > 0;
        }
        return false;
    };
    std::vector<phone_entry> out;
    out.reserve(entries.size());
    for (const phone_entry& e : entries) {
        auto at = out.begin();
        while (at != out.end() && !precedes(*at, e)) ++at;
        out.insert(at, e);
    }
    entries = std::move(out);
}

std::string pl_line_text(const phone_entry& e) {
    char settings[32];
    line_settings_text(settings, sizeof settings, e.baud_code, e.data_bits, e.stop_bits,
                       static_cast<char>(e.parity), emulation_of(e.emulation));
    char line[96];
    std::snprintf(line, sizeof line, " %-17.17s %-12.12s %-22.22s", pl_field(e.name).c_str(),
                  pl_field(e.number).c_str(), settings);
    return line;
}

void pl_draw_line(wn_window* w, int row, int col, int line, int state) {
    const auto& entries = phone_list().entries;
    if (line < 0 || static_cast<size_t>(line) >= entries.size()) return;
    uint8_t attr = state == 1 ? attr_focus() : state == 0 ? attr_hot() : attr_normal();
    wn_putsa(w, row, col, pl_line_text(entries[static_cast<size_t>(line)]).c_str(), attr);
}
