// What a caller may reach: the host path and what lies below it, never
// above it or out through a symbolic link; and the file store host mode's
// transfers run with, which holds them there and never replaces a file.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "xfer/xfer_env.h"

// The directory as the system resolves it (links followed, no "." or
// ".."); "" when it does not exist or is no directory.
std::string host_real_dir(const std::string& path);
// Whether path (which need not exist: then its directory must) resolves to
// root or below it.
bool host_inside(const std::string& root, const std::string& path);
// A name a caller may give for a file: no drive or directory part (":",
// "\" or "/"), not "." or "..".
bool host_plain_name(const std::string& name);
// The name an upload gets when name is taken: "NAME-1.EXT", "NAME-2.EXT", ...
std::string host_numbered_name(const std::string& name, int n);

// A file store over another that opens for reading only what lies below
// root, creates only there, and gives a new file whose name is taken a
// numbered name instead (renamed lists each such name and the name used).
// Removes only files it created.
class HostFiles : public XferFiles {
public:
    HostFiles(XferFiles& base, std::string root) : base_(base), root_(std::move(root)) {}
    std::unique_ptr<XferFile> open_read(const std::string& path, long* size) override;
    std::unique_ptr<XferFile> create(const std::string& path) override;
    int remove(const std::string& path) override;
    bool list_dir(const std::string& dir, std::vector<std::string>* names) override;
    bool file_info(const std::string& path, XferFileInfo* info) override;
    bool set_modified(const std::string& path, const XferTime& t) override;
    uint64_t free_bytes(const std::string& dir) override { return base_.free_bytes(dir); }

    std::vector<std::pair<std::string, std::string>> renamed;

private:
    XferFiles& base_;
    std::string root_;
    std::vector<std::string> created_;
};

// While it lives, the transfers' files are a HostFiles over the program's.
class HostFilesScope {
public:
    explicit HostFilesScope(const std::string& root);
    ~HostFilesScope();
    HostFilesScope(const HostFilesScope&) = delete;
    HostFilesScope& operator=(const HostFilesScope&) = delete;
    HostFiles& files() { return *files_; }

private:
    std::unique_ptr<XferFiles> saved_;
    HostFiles* files_ = nullptr;
};
