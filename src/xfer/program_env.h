// What the engines are given in the program: the serial port as the line,
// the status window, the real file system.
#pragma once

#include <memory>

#include "xfer/xfer_env.h"
#include "xfer/xfer_front.h"

// The program's line: the serial port driver, waits through the program's
// one idle primitive (woken by the line reader thread).
class ComLine : public XferLine {
public:
    int rx_count() override;
    int getc() override;
    int read(uint8_t* buf, int max) override;
    int putc(uint8_t b) override;
    int write(const uint8_t* buf, int len) override;
    int tx_pending() override;
    void flush_rx() override;
    int carrier() override;
    void rts_off() override;
    void rts_on() override;
    int xoff_held() override;
    void xoff_clear() override;
    int baud_code() override;
    uint64_t slack_ms() override;
    bool reliable() override;
    void wait(uint64_t deadline_ms) override;
    bool closed() override;
    uint64_t now_ms() override;
    uint32_t ticks() override;
    void hand_back(const uint8_t* bytes, int n) override;
};

// The status window of the running transfer, as the engines see it.
class WindowStatus : public XferStatus {
public:
    void show_protocol(const char* t) override { xfer_show_protocol(t); }
    void show_file_name(const char* t) override { xfer_show_file_name(t); }
    void show_file_size(long n) override { xfer_show_file_size(n); }
    void show_bytes(long n) override { xfer_show_bytes(n); }
    void show_status(const char* t) override { xfer_show_status(t); }
    int cancel_requested() override { return xfer_cancel_requested(); }
    void show_end(const XferEnd& e) override { end = e; }
    void show_moved(long long n) override { moved = n; }
    XferEnd end;  // what the running transfer told of its end, for the " Done " box
    // The bytes moved and when the window opened, for the " Done " box's
    // figures: a new file name adds the last file's count to the earlier ones.
    uint64_t start_ms = 0;
    long long earlier_bytes = 0;
    long long file_bytes = 0;
    long long moved = -1;  // what the engine told it moved, -1 when it told nothing
};

// The real file system.
std::unique_ptr<XferFiles> make_disk_files();
