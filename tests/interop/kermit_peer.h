// Real Kermit programs on the far end of a pty pair, and the line our
// engine uses on the near end.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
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

// XferLine over a file descriptor. A reader thread moves arriving bytes
// into a queue and wakes the idle wait.
class FdLine : public XferLine {
public:
    // outq_fd: the pty master whose unread bytes are what this end has
    // written and the line has not yet carried (-1: tx_pending() is 0).
    // baud_code: the line's rate in hundreds, as the engine is told it.
    explicit FdLine(int fd, int outq_fd = -1, int baud_code = 1152);
    int tx_pending() override;
    ~FdLine() override;
    int rx_count() override;
    int getc() override;
    int read(uint8_t* buf, int max) override;
    int putc(uint8_t b) override { return write(&b, 1) == 1 ? 0 : -2; }
    int write(const uint8_t* buf, int len) override;
    void flush_rx() override;
    int carrier() override { return 1; }
    void rts_off() override {}
    void rts_on() override {}
    int xoff_held() override { return 0; }
    void xoff_clear() override {}
    int baud_code() override { return baud_code_; }
    void wait(uint64_t deadline_ms) override;
    uint64_t now_ms() override;
    uint32_t ticks() override;

private:
    void reader();
    void note_sent(int n);
    int fd_;
    int outq_fd_;
    int baud_code_;
    std::mutex tx_mu_;
    int64_t tx_busy_until_us_ = 0;  // when the modelled transmitter is idle
    int stop_pipe_[2] = {-1, -1};
    std::mutex mu_;
    std::deque<uint8_t> q_;
    std::thread thread_;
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
