// Real Kermit programs on the far end of a pty pair, and what the tests
// around them share (the near end's line is rig::FdLine).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "xfer/kermit.h"

namespace kt {

// A pty pair in raw mode; the master is ours, the slave the peer's.
struct Pty {
    int master = -1;
    std::string slave;
    static Pty open();
    void close();
};

// A status window that records what the engine shows.
struct RecordingStatus : KermitStatus {
    std::mutex mu;
    std::vector<std::string> lines;  // "row:text"
    std::atomic<int> cancel{0};      // returned once by kermit_cancel
    int alerts = 0;
    void kermit_field(int row, const char* text) override {
        std::lock_guard<std::mutex> g(mu);
        lines.push_back(std::to_string(row) + ":" + text);
    }
    int kermit_cancel() override { return cancel.exchange(0); }
    void alert() override { ++alerts; }
    bool shown(const std::string& s) {
        std::lock_guard<std::mutex> g(mu);
        for (auto& l : lines)
            if (l == s) return true;
        return false;
    }
};

// A peer program run with the pty slave as its controlling terminal,
// standard input and output; its standard error goes to a log file.
struct Peer {
    pid_t pid = -1;
    static Peer spawn(const std::vector<std::string>& argv, const std::string& slave, const std::string& cwd,
                      const std::string& log);
    // Waits up to timeout_ms; the exit status, or -1 (killed) on time-out.
    int wait(int timeout_ms);
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
long long mtime_of(const std::string& path);
void set_mtime(const std::string& path, long long t);
std::string random_bytes(size_t n, unsigned seed);
std::string text_lines(size_t n, unsigned seed);
bool have_program(const char* name);

}  // namespace kt
