// The Xmodem engine's tests: the scripted line (rig/script_line.h), a
// recording status window, the in-memory file store and block builders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "end_recorder.h"
#include "mem_files.h"
#include "rig/script_line.h"
#include "xfer/xmodem.h"

namespace xt {

using rig::ScriptLine;
using Step = ScriptLine::Step;

class FakeStatus : public RecordsEnd<XferStatus> {
public:
    explicit FakeStatus(XferLine& line) : line_(line) {}
    std::vector<std::string> statuses;
    std::string protocol, file_name;
    long file_size = -1, bytes = -1;
    uint64_t cancel_at = UINT64_MAX;  // virtual time of the user's Esc

    void show_protocol(const char* t) override { protocol = t; }
    void show_file_name(const char* t) override { file_name = t; }
    void show_file_size(long n) override { file_size = n; }
    void show_bytes(long n) override { bytes = n; }
    void show_status(const char* t) override {
        if (statuses.empty() || statuses.back() != t) statuses.push_back(t);
    }
    int cancel_requested() override { return line_.now_ms() >= cancel_at; }
    bool saw(const std::string& s) const;

private:
    XferLine& line_;
};

// Builders.
std::string blk(int number, const std::string& data, int len = 128, bool crc = true);
std::string hdr(const std::string& name, long length, bool crc = true);
std::string zero_hdr(bool crc = true);
std::string bytes_of(int n, int seed = 1);  // deterministic test data
inline const std::string kCancel = "\x18\x18\x18\x18\x18\b\b\b\b\b";
inline std::string ch(uint8_t c) { return std::string(1, static_cast<char>(c)); }

}  // namespace xt
