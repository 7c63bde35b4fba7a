// An XferLine over a file descriptor (a pty master or slave, one end of a
// socket pair): up to 4096 received bytes taken from the fd, waits with
// poll on the fd, and a real monotonic clock of its own, so a line keeps
// real time even while the program's clock is virtual. The buffer, the
// transmitter model, the hooks and the trace are the scripted line's
// (rig/line_base.h); what is its own is the real I/O the interop tests,
// the benchmarks and the line simulator need.
#pragma once

#include <cstdint>

#include "rig/line_base.h"

namespace rig {

class FdLine : public LineBase {
public:
    // Makes fd non-blocking. baud_code: the line's rate in hundreds, as the
    // engine is told it. outq_fd: a pty master whose unread bytes are what
    // this end has written and the line has not yet carried (-1: none, and
    // tx_pending() is 0).
    explicit FdLine(int fd, int baud_code = 1152, int outq_fd = -1);

    int tx_pending() override;
    void flush_rx() override;
    // Returns when bytes newer than those already counted arrive, or at the
    // deadline (bytes waiting in the buffer do not make it return at once,
    // so a block still short of its length does not spin).
    void wait(uint64_t deadline_ms) override;
    uint32_t ticks() override;

protected:
    uint64_t now_us() override;
    void take_in(size_t room) override;
    int transmit(const uint8_t* buf, int len) override;

private:
    int fd_;
    int outq_fd_;
};

}  // namespace rig
