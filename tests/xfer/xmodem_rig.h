// A scripted far end for the Xmodem engine on its own virtual clock, the
// in-memory file store and block builders.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "end_recorder.h"
#include "mem_files.h"
#include "xfer/xmodem.h"

namespace xt {

// One exchange: once the engine has sent `expect` (after what earlier steps
// consumed), the peer sends `reply` after `delay_ms`.
struct Step {
    std::string expect;
    std::string reply;
    uint64_t delay_ms = 0;
};

class FakeLine : public XferLine {
public:
    std::vector<Step> script;
    size_t step = 0;
    std::string sent;       // everything the engine wrote
    std::string unmatched;  // what it wrote since the last matched step
    std::string mismatch;   // first divergence from the script
    uint64_t clock = 0;
    int baud = 1152;
    uint64_t slack = 0;
    int rts_offs = 0, rts_ons = 0;
    bool rts_low = false;
    int writes_while_rts_low = 0;  // counted by the file store's on_write
    // Called after each write with what was sent (a reactive peer).
    std::function<void(FakeLine&, const std::string&)> on_send;

    void start();  // fires steps with an empty expect
    void deliver_at(uint64_t at, const std::string& bytes) { pending_.emplace(at, bytes); }

    int rx_count() override;
    int getc() override;
    int read(uint8_t* buf, int max) override;
    int putc(uint8_t b) override;
    int write(const uint8_t* buf, int len) override;
    void flush_rx() override;
    int carrier() override { return 1; }
    void rts_off() override { ++rts_offs, rts_low = true; }
    void rts_on() override { ++rts_ons, rts_low = false; }
    int xoff_held() override { return 0; }
    void xoff_clear() override {}
    int baud_code() override { return baud; }
    uint64_t slack_ms() override { return slack; }
    void wait(uint64_t deadline_ms) override;
    uint64_t now_ms() override { return clock; }
    uint32_t ticks() override { return static_cast<uint32_t>(clock * 182 / 10000); }

private:
    void arrive();
    void sent_bytes(const std::string& s);
    std::multimap<uint64_t, std::string> pending_;
    std::deque<uint8_t> rx_;
    uint64_t waits_ = 0;
};

class FakeStatus : public RecordsEnd<XferStatus> {
public:
    explicit FakeStatus(FakeLine& line) : line_(line) {}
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
    FakeLine& line_;
};

// Builders.
std::string blk(int number, const std::string& data, int len = 128, bool crc = true);
std::string hdr(const std::string& name, long length, bool crc = true);
std::string zero_hdr(bool crc = true);
std::string bytes_of(int n, int seed = 1);  // deterministic test data
inline const std::string kCancel = "\x18\x18\x18\x18\x18\b\b\b\b\b";
inline std::string ch(uint8_t c) { return std::string(1, static_cast<char>(c)); }

}  // namespace xt
