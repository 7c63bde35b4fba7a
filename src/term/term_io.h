// What the ANSI and VT interpreters are given from outside: where the rest
// of an escape sequence comes from, where replies go, and the printer.
// The interpreters own no I/O; the program's instance reads the receive
// ring with the transmit time-out and replies through com_reply's bounded
// queue, so a host that asks and never reads cannot hold the program.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/printer.h"

// A print failed when the printer timed out, reported an I/O error or ran
// out of paper (BIOS printer status bits).
inline constexpr uint8_t kPrnFailed =
    platform::kPrinterTimeOut | platform::kPrinterIoError | platform::kPrinterOutOfPaper;

// Bytes already received, in order.
struct RxSpan {
    const uint8_t* p = nullptr;
    int n = 0;
};

struct TermIo {
    // Next received byte (0..255), or -1 when none arrived within the
    // time-out. The interpreters clear the top bit and skip NULs.
    std::function<int()> next_byte;
    // Optional: the bytes received and waiting, which next_byte would give
    // next (no wait), and how many of them were taken. An interpreter reads
    // a sequence from them without a call per byte, hands the count back
    // when the sequence ends or they run out, and then goes on with
    // next_byte.
    std::function<RxSpan()> waiting;
    std::function<void(int n)> take;
    // Sends a reply or a key sequence on the line.
    std::function<void(const char* text)> reply;
    // Prints one byte on a printer port (0 LPT1 .. 2 LPT3); returns the
    // printer status.
    std::function<uint8_t(int port, uint8_t byte)> print;
    // Printer status of a port without printing.
    std::function<uint8_t(int port)> printer_status;
    // A print job ended (a print screen done, printer controller or auto
    // print switched off): a spooling destination may hand it on.
    std::function<void(int port)> print_done;
};

// The most bytes an interpreter reads for one escape sequence, counting
// the controls and NULs inside it and the ESCs that start it again: far
// past any real sequence (whose parameters are dropped long before), so a
// host that never ends one (ESC and then ENQ after ENQ) cannot hold the
// receive pass. Past it the sequence ends as a time-out ends it, and what
// follows is read as it comes.
inline constexpr int kMaxSequenceBytes = 4096;

// An interpreter's reading of the waiting bytes (TermIo::waiting) during
// one sequence.
class WaitingBytes {
public:
    void begin(const TermIo& io) {
        span_ = io.waiting ? io.waiting() : RxSpan{};
        used_ = 0;
    }
    // The next waiting byte as received, or -1 once they are used up (what
    // was taken is then handed back).
    int next(const TermIo& io) {
        if (used_ < span_.n) return span_.p[used_++];
        end(io);
        return -1;
    }
    // Hands back what was taken; next() gives -1 until the next begin().
    void end(const TermIo& io) {
        if (used_ > 0 && io.take) io.take(used_);
        span_ = {};
        used_ = 0;
    }

private:
    RxSpan span_;
    int used_ = 0;
};

// The program's instance (in the program context): the receive ring with
// the live transmit time-out, com_reply, and the parallel ports of
// platform/printer.h. make_program_io builds one.
TermIo& term_program_io();
TermIo make_program_io();

// One block read from the ring and not yet taken.
struct RxBlock {
    static constexpr int kSize = 512;
    uint8_t buf[kSize];
    int n = 0, pos = 0;
};

// The receive path's block: the main loop's receive pass takes bytes with
// term_rx_getc, which reads the ring a block at a time (com_read). The
// interpreters' byte source takes the rest of a sequence from the same
// block first, so no byte of a sequence is skipped or taken twice.
//   while ((b = term_rx_getc()) >= 0) { lb_addc(b); ... vt_put(b) ... }
int term_rx_getc();     // next received byte, -1 when none waits (no wait)
// The bytes the block holds, read from the ring first when it is empty
// (no wait); the caller takes the first `n` of them with term_rx_take.
RxSpan term_rx_span();
void term_rx_take(int n);
int term_rx_waiting();  // bytes in the block and in the ring
void term_rx_flush();   // drops the block (with com_flush_rx)
// Puts bytes read from the ring by someone else (a file transfer's engine)
// back into the block, after what the block still holds and before what
// waits in the ring; what does not fit the block is dropped.
void term_rx_put_back(const uint8_t* bytes, int n);
// The last byte the terminal's receive pass took, forgotten as it is read:
// a command that answers what the host sent just before it was chosen
// (the B+ ENQ) answers it once, and the next such command waits for a new
// one.
uint8_t term_take_last_rx();
// The same, when the pass took it at most within_ms ago; 0 otherwise (and
// forgotten either way).
uint8_t term_take_recent_rx(uint64_t within_ms);

// The program's byte source: starts the transmit timer and waits (through
// idle_until) for a byte; the top bit is cleared (a NUL is returned as 0,
// for the interpreter to skip); -1 on the time-out.
int term_rx_next_byte();
