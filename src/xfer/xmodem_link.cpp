/*
 * Waits for bytes on the line, each wait bounded by the line's own clock. The cancellable waits
 * look for a user's cancel first, then at received bytes, and only then at a closed line and the
 * time limit, so bytes already there win over a close or time-out. A close is reported as
 * Cancelled, like the user's cancel, and a lasting flag lets the caller tell the two apart.
 */
#include "xfer/xmodem_link.h"

#include <algorithm>

#include "platform/clock.h"

namespace xm {

uint64_t ticks_to_ms(int ticks) { return platform::ms_from_ticks(static_cast<uint64_t>(ticks)); }

uint64_t Link::send_time_ms(int n) {
    int code = env_.line.baud_code();
    if (code <= 0) code = 1;
    // n * 10 bits * 1000 ms over code * 100 baud: 1029 bytes at code 96 take 1071 ms, rounded
    // down.
    return static_cast<uint64_t>(n) * 100 / static_cast<uint64_t>(code);  // 10 bits a byte
}

bool Link::line_gone(int need) {
    // A closed line still holding enough bytes isn't gone yet, so what arrived before the close
    // can be read.
    if (!closed_ && env_.line.rx_count() < need && env_.line.closed()) closed_ = true;
    return closed_;
}

Wait Link::get_byte(int ticks, uint8_t* b, uint64_t extra_ms) {
    XferLine& line = env_.line;
    const uint64_t deadline = line.now_ms() + ticks_to_ms(ticks) + extra_ms;
    for (;;) {
        if (env_.status.cancel_requested()) return Wait::Cancelled;
        if (line.rx_count() > 0) {
            *b = static_cast<uint8_t>(line.getc());
            return Wait::Done;
        }
        if (line_gone()) return Wait::Cancelled;
        if (line.now_ms() >= deadline) return Wait::TimedOut;
        line.wait(deadline);
    }
}

Wait Link::purge(int n) {
    XferLine& line = env_.line;
    const uint64_t quiet = xfer_quiet_ms(n, line.baud_code(), line.slack_ms());
    const uint64_t limit = line.now_ms() + ticks_to_ms(kPurgeLimit);
    // Two limits run here: quiet_until moves on with every arrival, while limit stays fixed, so a
    // sender that never pauses can't hold the purge forever.
    uint64_t quiet_until = line.now_ms() + quiet;
    uint8_t scratch[512];
    for (;;) {
        if (env_.status.cancel_requested()) return Wait::Cancelled;
        uint64_t now = line.now_ms();
        if (line.rx_count() > 0) {
            while (line.read(scratch, sizeof scratch) > 0) {
            }
            quiet_until = now + quiet;
        } else if (now >= quiet_until) {
            return Wait::Done;
        } else if (line_gone()) {
            return Wait::Cancelled;
        }
        if (now >= limit) return Wait::TimedOut;
        // Wakes at the nearer limit, or the end of the silence would be noticed late.
        line.wait(std::min(quiet_until, limit));
    }
}

Wait Link::get_block(uint8_t* buf, int n) {
    XferLine& line = env_.line;
    const uint64_t deadline =
        line.now_ms() + ticks_to_ms(block_wait_ticks(n, line.baud_code()));
    for (;;) {
        if (env_.status.cancel_requested()) return Wait::Cancelled;
        // Nothing is taken until all n bytes are there.
        if (line.rx_count() >= n) {
            int got = 0;
            while (got < n) {
                int r = line.read(buf + got, n - got);
                if (r <= 0) break;
                got += r;
            }
            if (got == n) return Wait::Done;
        }
        if (line_gone(n)) return Wait::Cancelled;
        if (line.now_ms() >= deadline) {
            // Drops the partial block, so its remains aren't taken for the start of the next one.
            line.flush_rx();
            return Wait::TimedOut;
        }
        line.wait(deadline);
    }
}

bool Link::quiet_for(uint64_t ms) {
    XferLine& line = env_.line;
    const uint64_t deadline = line.now_ms() + ms;
    for (;;) {
        // Only looks: a byte that arrives stays in the ring for the next read.
        if (line.rx_count() > 0) return false;
        if (line.now_ms() >= deadline) return true;
        line.wait(deadline);
    }
}

void Link::send_cancel() {
    // The backspaces wipe the CANs from a command line if the other side's program has already
    // ended.
    static const uint8_t seq[10] = {CAN, CAN, CAN, CAN, CAN, BS, BS, BS, BS, BS};
    env_.line.write(seq, sizeof seq);
}

}  // namespace xm
