// The engines' line in the program: the serial port driver, waits through
// the program's one idle primitive (woken by the line reader thread).
#include "settings/setup.h"
#include "platform/clock.h"
#include "platform/idle.h"
#include "serial/com.h"
#include "xfer/xfer_front.h"

namespace {

class ComLine : public XferLine {
public:
    int rx_count() override { return com_rx_count(); }
    int getc() override { return com_getc(); }
    int read(uint8_t* buf, int max) override { return com_read(buf, max); }
    int putc(uint8_t b) override { return com_putc(b); }
    int write(const uint8_t* buf, int len) override { return com_write(buf, len); }
    int tx_pending() override { return com_tx_pending(); }
    void flush_rx() override { com_flush_rx(); }
    int carrier() override { return com_carrier(); }
    void rts_off() override { com_rts_off(); }
    void rts_on() override { com_rts_on(); }
    int xoff_held() override { return com_xoff_held(); }
    void xoff_clear() override { com_xoff_clear(); }
    int baud_code() override { return live().baud_code; }
    // The reader thread wakes the idle wait after storing bytes, so this
    // returns on each arrival (not at once while older bytes wait: a block
    // still short of its length must not spin).
    void wait(uint64_t deadline_ms) override { platform::idle_until(deadline_ms); }
    uint64_t now_ms() override { return platform::millis(); }
    uint32_t ticks() override { return platform::bios_ticks(); }
};

}  // namespace

XferLine& xfer_line() {
    static ComLine line;
    return line;
}

bool xfer_rts_cts() { return live().rts_cts != 0; }
