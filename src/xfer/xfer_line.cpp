// The engines' line in the program: the serial port driver.
#include "platform/clock.h"
#include "platform/idle.h"
#include "serial/com.h"
#include "settings/views.h"
#include "term/term_io.h"
#include "xfer/context.h"
#include "xfer/program_env.h"

int ComLine::rx_count() { return com_rx_count(); }
int ComLine::getc() { return com_getc(); }
int ComLine::read(uint8_t* buf, int max) { return com_read(buf, max); }
int ComLine::putc(uint8_t b) { return com_putc(b); }
int ComLine::write(const uint8_t* buf, int len) { return com_write(buf, len); }
int ComLine::tx_pending() { return com_tx_pending(); }
void ComLine::flush_rx() { com_flush_rx(); }
int ComLine::carrier() { return com_carrier(); }
void ComLine::rts_off() { com_rts_off(); }
void ComLine::rts_on() { com_rts_on(); }
int ComLine::xoff_held() { return com_xoff_held(); }
void ComLine::xoff_clear() { com_xoff_clear(); }
int ComLine::baud_code() { return line_view().baud_code; }
// A connection (TCP, telnet, or the built-in modem's call over one) delivers
// in bursts whose timing the line settings' speed does not tell.
uint64_t ComLine::slack_ms() {
    switch (com_line_kind()) {
        case serial::LineKind::tcp:
        case serial::LineKind::telnet:
        case serial::LineKind::modem:
            return 200;
        default:
            return 0;
    }
}
bool ComLine::reliable() {
    switch (com_line_kind()) {
        case serial::LineKind::tcp:
        case serial::LineKind::telnet:
        case serial::LineKind::modem:
            return true;
        default:
            return false;
    }
}
// The reader thread wakes the idle wait after storing bytes, so this returns
// on each arrival (not at once while older bytes wait: a block still short
// of its length must not spin).
void ComLine::wait(uint64_t deadline_ms) { platform::idle_until(deadline_ms); }
bool ComLine::closed() { return com_line_gone(); }
uint64_t ComLine::now_ms() { return platform::millis(); }
uint32_t ComLine::ticks() { return platform::bios_ticks(); }
void ComLine::hand_back(const uint8_t* bytes, int n) { term_rx_put_back(bytes, n); }

XferLine& xfer_line() { return xfer::context().line; }

bool xfer_rts_cts() { return line_view().rts_cts != 0; }
