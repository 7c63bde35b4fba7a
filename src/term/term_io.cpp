#include "term/term_io.h"

#include "platform/clock.h"
#include "platform/idle.h"
#include "serial/com.h"

namespace {

// How often the wait looks at the transmit timer; a received byte ends the
// wait at once (the line reader wakes idle_until).
constexpr uint64_t kPollMs = 55;

}  // namespace

int term_rx_next_byte() {
    com_timer_start();
    for (;;) {
        // A byte taken is returned even when the timer ran out meanwhile:
        // dropping it would lose data the host did send.
        while (com_rx_count() > 0) {
            int c = com_getc() & 0x7F;
            if (c != 0) return c;
        }
        if (com_timer_expired()) return -1;
        platform::idle_for(kPollMs);
    }
}

TermIo& term_program_io() {
    static TermIo io{
        term_rx_next_byte,
        [](const char* text) { com_puts(text); },
        [](int, uint8_t) -> uint8_t { return kPrnIoError; },
        [](int) -> uint8_t { return kPrnIoError; },
    };
    return io;
}

void term_set_printer(std::function<uint8_t(int port, uint8_t byte)> print,
                      std::function<uint8_t(int port)> status) {
    term_program_io().print = std::move(print);
    term_program_io().printer_status = std::move(status);
}
