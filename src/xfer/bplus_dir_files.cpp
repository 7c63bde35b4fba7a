/*
 * Keeps at most one file open for the transfer engine. Opening or creating first closes the
 * previous file and refuses a name that is not plain, then leaves the new handle in file_, which
 * reading, writing and closing share.
 */
#include "xfer/bplus_dir_files.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// std::tolower is undefined for negative values, which a plain char above 127 can be, hence the
// cast.
int lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

bool same_nocase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::string BplusDirFiles::path_of(const std::string& name) const {
    return dir_.empty() ? name : (dir_.back() == '/' ? dir_ + name : dir_ + "/" + name);
}

bool BplusDirFiles::open_read(const std::string& name, long* size) {
    close();
    if (!bplus_plain_name(name)) return false;
    // The name as given wins; else the first entry equal to it ignoring case.
    std::string found = name;
    std::vector<std::string> names;
    // If the directory cannot be listed, the name is still tried exactly as given.
    if (files_.list_dir(dir_.empty() ? "." : dir_, &names) &&
        std::find(names.begin(), names.end(), name) == names.end()) {
        // Sorting makes the choice independent of listing order: for "a.txt", "A.TXT" wins over
        // "A.txt".
        std::sort(names.begin(), names.end());
        auto it = std::find_if(names.begin(), names.end(),
                               [&](const std::string& n) { return same_nocase(n, name); });
        if (it == names.end()) return false;
        found = *it;
    }
    long n = 0;
    file_ = files_.open_read(path_of(found), &n);  // regular files only
    if (!file_) return false;
    if (size) *size = n;
    return true;
}

int BplusDirFiles::read(uint8_t* buf, int max) {
    // No open file is an error, -1; an open file with no room asked for gives 0.
    if (!file_ || max <= 0) return file_ ? 0 : -1;
    return static_cast<int>(file_->read(buf, max));
}

bool BplusDirFiles::create(const std::string& name) {
    close();
    if (!bplus_plain_name(name)) return false;
    file_ = files_.create(path_of(name));
    return file_ != nullptr;
}

int BplusDirFiles::write(const uint8_t* buf, int len) {
    if (!file_ || len < 0) return -1;
    // Unbuffered: a full disk shows at this packet, not at close.
    return static_cast<int>(file_->write(buf, len));
}

void BplusDirFiles::close() {
    if (file_) {
        file_->close();
        file_.reset();
    }
}
