// What a protocol engine is given: the line, the status display, the files and
// the clock. Engines call nothing else for I/O, so tests can run them against a
// scripted peer on the virtual clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/file_list.h"

struct XferLine {
    virtual ~XferLine() = default;
    virtual int rx_count() = 0;
    virtual int getc() = 0;                              // 0 when nothing waits
    virtual int read(uint8_t* buf, int max) = 0;         // bytes copied
    virtual int putc(uint8_t b) = 0;                     // 0 sent, -2 time-out
    virtual int write(const uint8_t* buf, int len) = 0;  // bytes sent or -2
    // Bytes written and still waiting to go out on the line (0 when the
    // line cannot tell), so a sender can keep little queued and decide late
    // what goes next.
    virtual int tx_pending() { return 0; }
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

// Files as the engines see them. Reads and writes go straight to the file
// (no user-space buffering), so a failed write is seen at once.
struct XferFile {
    virtual ~XferFile() = default;
    virtual long read(uint8_t* buf, long max) = 0;         // bytes read, 0 at the end, -1 error
    virtual long write(const uint8_t* buf, long len) = 0;  // len written, else -1
    virtual int close() = 0;                               // 0, or -1 when data was lost
};

struct XferFiles {
    virtual ~XferFiles() = default;
    // Null when the file cannot be opened; *size gets its length.
    virtual std::unique_ptr<XferFile> open_read(const std::string& path, long* size) = 0;
    // Creates or truncates; null when that fails.
    virtual std::unique_ptr<XferFile> create(const std::string& path) = 0;
    virtual int remove(const std::string& path) = 0;  // 0 removed
};

// The program's files (the real file system).
XferFiles& xfer_disk_files();

// One file of a batch send list, as the file-list dialog returns it.
using xfer_file_entry = fsel_file_entry;
