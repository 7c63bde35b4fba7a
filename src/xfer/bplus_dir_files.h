// The B+ file store over one directory, the transfer directory the user
// chose. Reads find names without regard to letter case; only plain names of
// regular files in that directory are ever opened.
#pragma once

#include <cstdio>
#include <string>

#include "xfer/bplus.h"

class BplusDirFiles : public BplusFiles {
  public:
    explicit BplusDirFiles(std::string dir) : dir_(std::move(dir)) {}
    ~BplusDirFiles() override { close(); }
    BplusDirFiles(const BplusDirFiles&) = delete;
    BplusDirFiles& operator=(const BplusDirFiles&) = delete;

    bool open_read(const std::string& name, long* size) override;
    int read(uint8_t* buf, int max) override;
    bool create(const std::string& name) override;
    int write(const uint8_t* buf, int len) override;
    void close() override;

    const std::string& dir() const { return dir_; }

  private:
    std::string dir_;
    FILE* file_ = nullptr;
};
