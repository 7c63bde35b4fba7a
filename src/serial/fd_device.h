// Common ground of the devices on a file descriptor (tty, TCP, telnet): the
// reader thread blocks in poll() on the descriptor and a self-pipe, so
// stop_read(), kick() and want_writable() reach it at once and nothing spins.
#pragma once

#include <sys/types.h>

#include <atomic>

#include "serial/device.h"

namespace serial {

class FdDevice : public Device {
public:
    FdDevice();
    ~FdDevice() override;

    int read(uint8_t* buf, int max) override;
    void stop_read() override;
    void kick() override { poke(); }
    bool parks() const override { return true; }
    bool park(int timer_fd) override;
    int read_now(uint8_t* buf, int max) override;
    long rx_unread() override;  // what the descriptor holds (FIONREAD)
    int write(const uint8_t* p, int n) override;
    void want_writable() override;
    void write_urgent(uint8_t b) override;
    int tx_pending() override;  // the kernel's output queue (TIOCOUTQ)

    bool hung_up() const { return hung_.load(); }
    bool gone() override { return hung_.load(); }

protected:
    // Reads what the descriptor has: >0 bytes for the ring, 0 nothing for
    // the ring (would block, or only protocol bytes), -1 the far end is gone.
    virtual int read_fd(uint8_t* buf, int max);
    // Bytes for the ring already decoded but not yet delivered (a telnet
    // stream can decode to more than was read); taken before polling.
    virtual int take_pending(uint8_t*, int) { return 0; }
    // Writes raw bytes: count written, 0 would block, -1 the far end is gone.
    ssize_t write_fd(const uint8_t* p, size_t n);
    // True while the device must not read the descriptor (what it owes the
    // far end waits to the end of its room): the reader waits for the
    // descriptor to take bytes instead, and for its end.
    virtual bool read_paused() { return false; }
    // Called at open: a fresh descriptor, nothing stopped or hung.
    void begin(int fd);
    // Closes the descriptor (the reader thread has stopped).
    void end();
    void mark_hung() { hung_.store(true); }
    // Called on the reader thread when the descriptor became writable after
    // arm_writable() (or want_writable()).
    virtual void on_writable() {}
    void arm_writable();
    // How often on_idle_poll() runs on the reader's thread, in its waits
    // and between the runs it reads (-1: never).
    virtual int idle_poll_ms() const { return -1; }
    virtual void on_idle_poll() {}

    int fd_ = -1;

private:
    void poke();
    // The poll timeout until on_idle_poll() is due (-1: none), running it
    // when it is.
    int idle_poll_timeout();
    int pipe_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> want_write_{false};
    std::atomic<bool> hung_{false};
    uint64_t idle_due_ = 0;  // reader thread: when on_idle_poll() runs next
};

}  // namespace serial
