/*
 * Forwards file operations to another store after passing the path through path_of, so the mapping
 * rule lives in one place and the results come back unaltered.
 */
#include "xfer/xfer_dir_files.h"

#include "settings/dirs.h"

std::string XferDirFiles::path_of(const std::string& path) const {
    // An empty dir_ turns the mapping off.
    if (dir_.empty() || (!path.empty() && path[0] == '/')) return path;
    if (path.empty() || path == ".") return dir_;
    // With dir_ "in", both "a" and "./a" become path_join("in", "a").
    return path_join(dir_, path.compare(0, 2, "./") == 0 ? path.substr(2) : path);
}

std::unique_ptr<XferFile> XferDirFiles::open_read(const std::string& path, long* size) {
    return files_.open_read(path_of(path), size);
}

std::unique_ptr<XferFile> XferDirFiles::create(const std::string& path) {
    return files_.create(path_of(path));
}

int XferDirFiles::remove(const std::string& path) { return files_.remove(path_of(path)); }

bool XferDirFiles::list_dir(const std::string& dir, std::vector<std::string>* names) {
    return files_.list_dir(path_of(dir), names);
}

bool XferDirFiles::file_info(const std::string& path, XferFileInfo* info) {
    return files_.file_info(path_of(path), info);
}

bool XferDirFiles::set_modified(const std::string& path, const XferTime& t) {
    return files_.set_modified(path_of(path), t);
}

uint64_t XferDirFiles::free_bytes(const std::string& dir) {
    return files_.free_bytes(path_of(dir));
}
