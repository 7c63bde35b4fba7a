// A file store whose relative paths lie in one directory of another store:
// an engine that works in "the current directory" (Kermit's receive) works
// in that directory instead. Absolute paths pass unchanged.
#pragma once

#include <string>

#include "xfer/xfer_env.h"

class XferDirFiles : public XferFiles {
public:
    XferDirFiles(XferFiles& files, std::string dir) : files_(files), dir_(std::move(dir)) {}

    std::unique_ptr<XferFile> open_read(const std::string& path, long* size) override;
    std::unique_ptr<XferFile> create(const std::string& path) override;
    int remove(const std::string& path) override;
    bool list_dir(const std::string& dir, std::vector<std::string>* names) override;
    bool file_info(const std::string& path, XferFileInfo* info) override;
    bool set_modified(const std::string& path, const XferTime& t) override;
    uint64_t free_bytes(const std::string& dir) override;

    // The path in the underlying store.
    std::string path_of(const std::string& path) const;

private:
    XferFiles& files_;
    std::string dir_;
};
