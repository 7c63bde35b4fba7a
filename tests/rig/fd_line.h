// An XferLine over a file descriptor (a pty master or slave, one end of a
// socket pair): a 4096-byte receive ring filled from the fd, waits with
// poll on the fd, and a real monotonic clock of its own, so a line keeps
// real time even while the program's clock is virtual.
//
// With KT_TRACE naming a file, every read and write is appended to it, a
// line each: microseconds, "<" or ">", the bytes (controls as <hh>).
#pragma once

#include <cstdint>
#include <cstdio>

#include "xfer/xfer_env.h"

namespace rig {

class FdLine : public XferLine {
public:
    // Makes fd non-blocking. baud_code: the line's rate in hundreds, as the
    // engine is told it. outq_fd: a pty master whose unread bytes are what
    // this end has written and the line has not yet carried (-1: none, and
    // tx_pending() is 0).
    explicit FdLine(int fd, int baud_code = 1152, int outq_fd = -1);
    ~FdLine() override;
    FdLine(const FdLine&) = delete;
    FdLine& operator=(const FdLine&) = delete;

    int rx_count() override;
    int getc() override;
    int read(uint8_t* buf, int max) override;
    int putc(uint8_t b) override { return write(&b, 1) == 1 ? 0 : -2; }
    int write(const uint8_t* buf, int len) override;
    int tx_pending() override;
    void flush_rx() override;
    int carrier() override { return 1; }
    void rts_off() override {}
    void rts_on() override {}
    int xoff_held() override { return 0; }
    void xoff_clear() override {}
    int baud_code() override { return baud_; }
    // Returns when bytes newer than those already counted arrive, or at the
    // deadline (bytes waiting in the ring do not make it return at once, so
    // a block still short of its length does not spin).
    void wait(uint64_t deadline_ms) override;
    uint64_t now_ms() override;
    uint32_t ticks() override;

private:
    void fill();
    void trace(const char* dir, const uint8_t* buf, int n);
    int fd_;
    int baud_;
    int outq_fd_;
    int64_t tx_busy_until_us_ = 0;  // when the modelled transmitter is idle
    FILE* trace_ = nullptr;
    uint8_t ring_[4096];
    int head_ = 0, count_ = 0;
};

}  // namespace rig
