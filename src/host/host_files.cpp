// The host path's jail and host mode's file store.
#include "host/host_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "xfer/context.h"

namespace {

// realpath needs the whole path to exist; the empty result on failure is what sends host_inside on
// to the parent directory.
std::string real_path(const std::string& path) {
    char buf[PATH_MAX];
    if (!realpath(path.c_str(), buf)) return "";
    return buf;
}

bool below(const std::string& root, const std::string& real) {
    if (root.empty() || real.empty()) return false;
    if (real == root) return true;
    // Here the root is itself the slash, so the test below would look one character too far.
    if (root == "/") return real[0] == '/';
    // The slash test keeps out neighbours that share the prefix: root /srv/host takes /srv/host/a
    // but not /srv/hostile.
    return real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
           real[root.size()] == '/';
}

std::string dir_part(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_part(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as a taken name and create picks
    // another.
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string host_real_dir(const std::string& path) {
    if (path.empty()) return "";
    const std::string real = real_path(path);
    struct stat st {};
    if (real.empty() || stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
    return real;
}

bool host_inside(const std::string& root, const std::string& path) {
    const std::string real = real_path(path);
    if (!real.empty()) return below(root, real);
    // Not there (yet): its directory must be, and the name plain.
    const std::string name = name_part(path);
    if (name.empty() || name == "." || name == "..") return false;
    return below(root, real_path(dir_part(path)));
}

bool host_plain_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(":\\/") == std::string::npos;
}

std::string host_numbered_name(const std::string& name, int n) {
    const size_t dot = name.rfind('.');
    const std::string tag = "-" + std::to_string(n);
    // NAME.EXT with 2 gives NAME-2.EXT, and A.TAR.GZ gives A.TAR-2.GZ. README and .profile have no
    // extension to keep and get the tag at the end.
    if (dot == std::string::npos || dot == 0) return name + tag;
    return name.substr(0, dot) + tag + name.substr(dot);
}

std::unique_ptr<XferFile> HostFiles::open_read(const std::string& path, long* size) {
    if (!host_inside(root_, path) || !exists(path)) return nullptr;
    return base_.open_read(path, size);
}

std::unique_ptr<XferFile> HostFiles::create(const std::string& path) {
    if (!host_inside(root_, path)) return nullptr;
    std::string use = path;
    if (exists(use)) {
        // A bare name gets no directory in front, so use keeps the form path was given in.
        const std::string dir = path.find('/') == std::string::npos ? "" : dir_part(path) + "/";
        const std::string name = name_part(path);
        // With NAME.EXT and NAME-1.EXT there, the loop stops at NAME-2.EXT. Once all numbers up to
        // 999 are taken, the file is refused.
        for (int n = 1; n < 1000 && exists(use); ++n) use = dir + host_numbered_name(name, n);
        if (exists(use)) return nullptr;
        renamed.emplace_back(name, name_part(use));
    }
    auto f = base_.create(use);
    // The name really used goes in the list; remove and set_modified compare against it as an
    // exact string.
    if (f) created_.push_back(use);
    return f;
}

int HostFiles::remove(const std::string& path) {
    if (std::find(created_.begin(), created_.end(), path) == created_.end()) return -1;
    return base_.remove(path);
}

bool HostFiles::list_dir(const std::string& dir, std::vector<std::string>* names) {
    // realpath fails on an empty path, so the current directory is tested as ".".
    if (!host_inside(root_, dir.empty() ? "." : dir)) return false;
    return base_.list_dir(dir, names);
}

bool HostFiles::file_info(const std::string& path, XferFileInfo* info) {
    if (!host_inside(root_, path)) return false;
    return base_.file_info(path, info);
}

bool HostFiles::set_modified(const std::string& path, const XferTime& t) {
    if (std::find(created_.begin(), created_.end(), path) == created_.end()) return false;
    return base_.set_modified(path, t);
}

HostFilesScope::HostFilesScope(const std::string& root) {
    auto& slot = xfer::context().disk_files;
    // saved_ must own the old store first, because the HostFiles made next keeps a reference to
    // it.
    saved_ = std::move(slot);
    auto files = std::make_unique<HostFiles>(*saved_, root);
    files_ = files.get();
    slot = std::move(files);
}

// The assignment destroys the HostFiles, so files() and its renamed list must be read before the
// scope ends.
HostFilesScope::~HostFilesScope() { xfer::context().disk_files = std::move(saved_); }
