// The B+ file store over one directory of a file store, the transfer
// directory the user chose. Reads find names without regard to letter case;
// only plain names of regular files in that directory are ever opened.
#pragma once

#include <memory>
#include <string>

#include "xfer/bplus.h"

class BplusDirFiles : public BplusFiles {
  public:
    BplusDirFiles(XferFiles& files, std::string dir) : files_(files), dir_(std::move(dir)) {}
    ~BplusDirFiles() override { close(); }
    BplusDirFiles(const BplusDirFiles&) = delete;
    BplusDirFiles& operator=(const BplusDirFiles&) = delete;

    bool open_read(const std::string& name, long* size) override;
    int read(uint8_t* buf, int max) override;
    bool create(const std::string& name) override;
    int write(const uint8_t* buf, int len) override;
    void close() override;

    const std::string& dir() const { return dir_; }
    std::string where() const override { return dir_.empty() ? "." : dir_; }

  private:
    std::string path_of(const std::string& name) const;
    XferFiles& files_;
    std::string dir_;
    std::unique_ptr<XferFile> file_;
};
