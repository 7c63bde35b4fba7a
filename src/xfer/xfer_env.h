// What a protocol engine is given: the line, the status display, the files and
// the clock. Engines call nothing else for I/O, so tests can run them against a
// scripted peer on the virtual clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    // How long (ms) the line may hold bytes back beyond their time on the
    // wire: 0 on a serial port or a pty, a network's delay variation on a
    // connection. The engines' waits for silence allow for it.
    virtual uint64_t slack_ms() { return 0; }
    // The line is reliable end to end (a TCP or telnet connection, the
    // built-in modem's call over one): nothing on it is lost or changed,
    // so a protocol may stream without per-packet acknowledgements.
    virtual bool reliable() { return false; }
    // Waits until a byte has arrived, a key was pressed or the monotonic
    // deadline (ms) has passed; may return early.
    virtual void wait(uint64_t deadline_ms) = 0;
    virtual uint64_t now_ms() = 0;
    virtual uint32_t ticks() = 0;  // BIOS ticks since midnight
    // Bytes an engine read after its transfer had ended that are not its
    // own (what the host printed once its side had gone): they go back to
    // the receive path the terminal reads, ahead of what still waits.
    virtual void hand_back(const uint8_t*, int) {}
    // The connection has ended for good (the far end closed or reset it, a
    // write failed): nothing arrives beyond what already waits, so a wait
    // for more can end at once.
    virtual bool closed() { return false; }
};

// Why a transfer failed, as the " Done " box names it.
enum class XferReason {
    None,
    DiskFull,     // a write failed: "Disk full"
    CannotWrite,  // a file could not be created: "Cannot write in DIR"
    NoAnswer,     // the other side fell silent: "No answer from the sender"
    Short,        // fewer bytes came than were announced
    Message,      // the protocol's own words (an error packet's text)
    Closed,       // the line closed under the transfer: "Connection closed"
};

// How a transfer ended short: the reason and, when a protocol keeps a
// partly received file, its name and the bytes it holds.
struct XferEnd {
    XferReason reason = XferReason::None;
    std::string dir;             // the receive directory (CannotWrite)
    std::string kept_name;       // a partial file that stays, else empty
    long long kept_bytes = 0;
    long long announced = -1;    // the length the sender announced (Short)
    bool receiving = true;       // the other side is the sender
    std::string text;            // Message: the words
    bool failed = false;         // an error ended it, rather than a cancel
    // Lines the box adds after the others, whatever the end ("NAME
    // exists: saved as NAME.1").
    std::vector<std::string> notes;
};

// The " Done " box's lines: "Transfer complete", "Transfer cancelled" or
// (an end marked failed) "Transfer failed", or "Transfer failed: NAME is
// incomplete, N bytes" when a partial file is kept, and the reason on a
// line of its own when there is one.
std::vector<std::string> xfer_end_lines(bool ok, const XferEnd& end);
// The " Done " box's figures: "40000 bytes in 3.5 s, 11.4 KB/s" (no rate
// when no byte moved or no time passed).
std::string xfer_figures_text(long long bytes, uint64_t ms);

// The transfer status window as the engines see it.
struct XferStatus {
    virtual ~XferStatus() = default;
    virtual void show_protocol(const char*) {}
    virtual void show_file_name(const char*) {}
    virtual void show_file_size(long) {}
    virtual void show_bytes(long) {}
    virtual void show_status(const char*) {}
    virtual int cancel_requested() { return 0; }
    // Why the transfer ended short, and what it left behind, for the
    // " Done " box; told once, when the engine knows.
    virtual void show_end(const XferEnd&) {}
    // The file bytes the transfer moved in all, for the " Done " box, told
    // at the end by an engine whose byte field shows only some counts
    // (else the box adds up what the field showed, file by file).
    virtual void show_moved(long long) {}
};

// A local calendar time, as a file's date is kept and shown. Fields given
// to set_modified may lie outside their ranges (a 16-bit DOS date word can
// hold month 15 or hour 31); they carry over into the next field up, as
// mktime does.
struct XferTime {
    int year = 1980, month = 1, day = 1;  // month 1..12
    int hour = 0, minute = 0, second = 0;
};

// What a file store tells of a regular file.
struct XferFileInfo {
    long long size = 0;
    XferTime modified;
    long long modified_seconds = 0;  // the same, as seconds since 1970 (UTC); 0 unknown
    unsigned mode = 0;               // the file's type and permission bits (st_mode); 0 unknown
};

// Files as the engines see them. Reads and writes go straight to the file
// (no user-space buffering), so a failed write is seen at once.
struct XferFile {
    virtual ~XferFile() = default;
    virtual long read(uint8_t* buf, long max) = 0;         // bytes read, 0 at the end, -1 error
    virtual long write(const uint8_t* buf, long len) = 0;  // len written, else -1
    virtual int close() = 0;                               // 0, or -1 when data was lost
    // Reads again from the start; -1 when the file cannot.
    virtual int rewind() { return -1; }
    // Reads on from byte pos; -1 when the file cannot.
    virtual int seek(long long) { return -1; }
};

// The defaults of the later operations are what a store that cannot do
// them answers: nothing listed, nothing known, nothing created.
struct XferFiles {
    virtual ~XferFiles() = default;
    // A regular file only (never a device, FIFO or directory, which could
    // hang or leak); null when it cannot be opened; *size gets its length.
    virtual std::unique_ptr<XferFile> open_read(const std::string& path, long* size) = 0;
    // The one way a file that comes in over the line is created (every
    // protocol's received files, ASCII receive, and uploads to host mode):
    // whatever has the name (a file, a link, a dangling link, a FIFO) is
    // removed as a directory entry, never opened or written through, and a
    // new regular file is then created exclusively, not following a link.
    // A directory under the name stays, and the create fails. A name coming
    // from the other side goes through xfer_safe_name first. Null when the
    // file cannot be created.
    virtual std::unique_ptr<XferFile> create(const std::string& path) = 0;
    virtual int remove(const std::string& path) = 0;  // 0 removed
    // A regular file received earlier, opened to write on at its end (a
    // transfer that resumes it), never through a link; null when it cannot.
    virtual std::unique_ptr<XferFile> open_append(const std::string&) { return nullptr; }
    // The names in a directory ("." and ".." left out), in no set order;
    // false when it cannot be read.
    virtual bool list_dir(const std::string&, std::vector<std::string>*) { return false; }
    // Size and modification time of a regular file; false for anything else.
    virtual bool file_info(const std::string&, XferFileInfo*) { return false; }
    // Sets a file's modification time, not following a link; false when
    // that fails.
    virtual bool set_modified(const std::string&, const XferTime&) { return false; }
    // Free bytes on the file system holding dir; 0 when unknown.
    virtual uint64_t free_bytes(const std::string&) { return 0; }
};

// A name that came over the line, made safe to create and to list in a
// terminal: control characters (C0, DEL, and C1 as UTF-8) become "_",
// each byte that is not part of valid UTF-8 (a raw C1 byte among them)
// becomes "_", and so do "/" and a leading "-" or ".". Applied after each
// protocol's own name conversion.
std::string xfer_safe_name(const std::string& name);
// The character part of that rule alone (a path keeps its "/" and leading
// "."), for a name shown on screen.
std::string xfer_safe_text(const std::string& text);

// The program's files (the real file system).
XferFiles& xfer_disk_files();

// One file of a batch send list, as the file-list dialog returns it.
using xfer_file_entry = fsel_file_entry;
