// An XferLine over a file descriptor (a pty master or slave): a 4096-byte
// receive ring filled from the fd, waits with poll, the real clock.
#pragma once

#include <cstdint>

#include "xfer/xfer_env.h"

namespace linesim {

class FdLine : public XferLine {
public:
    // Makes fd non-blocking.
    explicit FdLine(int fd, int baud_code = 1152);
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
    int baud_code() override { return baud_; }
    void wait(uint64_t deadline_ms) override;
    uint64_t now_ms() override;
    uint32_t ticks() override;

    uint64_t waits = 0;  // calls of wait (a busy loop shows here)

private:
    void fill();
    int fd_;
    int baud_;
    uint8_t ring_[4096];
    int head_ = 0, count_ = 0;
};

}  // namespace linesim
