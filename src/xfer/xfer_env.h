// What a protocol engine is given: the line, the status display and the clock.
// Engines call nothing else for I/O, so tests can run them against a scripted
// peer on the virtual clock.
#pragma once

#include <cstdint>

struct XferLine {
    virtual ~XferLine() = default;
    virtual int rx_count() = 0;
    virtual int getc() = 0;                              // 0 when nothing waits
    virtual int read(uint8_t* buf, int max) = 0;         // bytes copied
    virtual int putc(uint8_t b) = 0;                     // 0 sent, -2 time-out
    virtual int write(const uint8_t* buf, int len) = 0;  // bytes sent or -2
    virtual void flush_rx() = 0;
    virtual int carrier() = 0;
    virtual void rts_off() = 0;
    virtual void rts_on() = 0;
    virtual int xoff_held() = 0;
    virtual void xoff_clear() = 0;
    virtual int baud_code() = 0;  // live baud rate / 100
    // Waits until a byte has arrived, a key was pressed or the monotonic
    // deadline (ms) has passed; may return early.
    virtual void wait(uint64_t deadline_ms) = 0;
    virtual uint64_t now_ms() = 0;
    virtual uint32_t ticks() = 0;  // BIOS ticks since midnight
};

// The transfer status window as the engines see it.
struct XferStatus {
    virtual ~XferStatus() = default;
    virtual void show_protocol(const char*) {}
    virtual void show_file_name(const char*) {}
    virtual void show_file_size(long) {}
    virtual void show_bytes(long) {}
    virtual void show_status(const char*) {}
    virtual int cancel_requested() { return 0; }
};
