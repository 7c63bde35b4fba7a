#include "term/term_io.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/idle.h"
#include "platform/printer.h"
#include "serial/com.h"
#include "term/context.h"

namespace {

// How often the wait looks at the transmit timer; a received byte ends the
// wait at once (the line reader wakes idle_until).
constexpr uint64_t kPollMs = 55;

inline RxBlock& rx() { return term::context().rx; }

}  // namespace

int term_rx_getc() {
    RxBlock& b = rx();
    if (b.pos >= b.n) {
        b.pos = 0;
        b.n = std::max(com_read(b.buf, RxBlock::kSize), 0);
        if (b.n == 0) return -1;
        rx_record().add(b.buf, static_cast<size_t>(b.n));
    }
    return b.buf[b.pos++];
}

RxSpan term_rx_span() {
    RxBlock& b = rx();
    if (b.pos >= b.n) {
        b.pos = 0;
        b.n = std::max(com_read(b.buf, RxBlock::kSize), 0);
        if (b.n > 0) rx_record().add(b.buf, static_cast<size_t>(b.n));
    }
    return {b.buf + b.pos, b.n - b.pos};
}

void term_rx_take(int n) {
    RxBlock& b = rx();
    b.pos = std::min(b.n, b.pos + std::max(n, 0));
}

void term_rx_put_back(const uint8_t* bytes, int n) {
    RxBlock& b = rx();
    const int held = b.n - b.pos;
    std::copy(b.buf + b.pos, b.buf + b.n, b.buf);
    const int add = std::clamp(n, 0, RxBlock::kSize - held);
    std::copy(bytes, bytes + add, b.buf + held);
    b.pos = 0;
    b.n = held + add;
}

uint8_t term_take_last_rx() {
    const uint8_t b = term::context().last_rx;
    term::context().last_rx = 0;
    return b;
}

uint8_t term_take_recent_rx(uint64_t within_ms) {
    const uint64_t at = term::context().last_rx_ms;
    const uint8_t b = term_take_last_rx();
    return platform::millis() <= at + within_ms ? b : 0;
}

int term_rx_waiting() { return rx().n - rx().pos + std::max(com_rx_count(), 0); }

void term_rx_flush() {
    rx().n = rx().pos = 0;
    com_flush_rx();
}

// The bytes already received are taken without looking at the clock: the
// transmit timer starts only when the block and the ring are empty, so a
// burst costs one clock read per wait, not one per byte of a sequence.
int term_rx_next_byte() {
    bool timing = false;
    for (;;) {
        // A byte taken is returned even when the timer ran out meanwhile:
        // dropping it would lose data the host did send. NULs come too: the
        // interpreters skip them, counted against a sequence's bound.
        if (const int c = term_rx_getc(); c >= 0) return c & 0x7F;
        if (!timing) {
            com_timer_start();
            timing = true;
        }
        if (com_timer_expired()) return -1;
        // Keys typed meanwhile wait for the pass (they must not end every
        // wait at once). While a stream is taken up once a frame, the rest
        // of a sequence the frame's end cut comes with the next frame: the
        // wait is that frame, with the line's reader kept parked, so the
        // cut costs no wake-up of its own.
        const uint64_t frame = platform::last_stream_batch_ms();
        platform::idle_until_input_batched(platform::millis() + (frame > 0 ? frame : kPollMs), frame);
    }
}

TermIo make_program_io() {
    TermIo io;
    io.next_byte = term_rx_next_byte;
    io.waiting = term_rx_span;
    io.take = term_rx_take;
    io.reply = [](const char* text) { com_reply(text); };
    io.print = platform::printer_write;
    io.printer_status = platform::printer_status;
    io.print_done = platform::printer_end_job;
    return io;
}

TermIo& term_program_io() { return term::context().io; }
