// The port table, open and close with the reader thread that plays the
// receive interrupt (serial/read_turn.h), and the modem-line operations.
#include "serial/com.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include "platform/idle.h"
#include "serial/com_internal.h"
#include "serial/context.h"
#include "serial/line.h"
#include "serial/port_map.h"
#include "serial/read_turn.h"
#include "settings/line_text.h"
#include "settings/views.h"

namespace {

using serial::ComState;

// Every function here works on this one ComState in the program context, so a change made through
// one shows at once in the others.
ComState& st() { return serial::context().com; }

// An empty stored spec stands for the port's default. The port is 1-based and not checked here, so
// callers must have it in 1..4 first.
std::string effective_spec(int port) {
    const auto& s = st().slots[static_cast<size_t>(port - 1)].spec;
    return s.empty() ? serial::default_port_spec(port) : s;
}

// Null until the current slot has had a device made. Since com_close keeps the device in its slot,
// this can be non-null while no port is open.
serial::Device* current_device() { return st().slots[static_cast<size_t>(st().port_index)].dev.get(); }

// The code is the speed in hundreds, turned into a whole divisor of 115200: 24 gives 1152 / 24 =
// 48, and 115200 / 48 = 2400. Codes above 1152 would give divisor 0, so they are held at 1, which
// is 115200. Zero or a negative code gives 0, which callers refuse.
int baud_from_code(int code) {
    if (code <= 0) return 0;
    if (code == 3) return 300;  // divisor 384
    int divisor = 1152 / code;
    return 115200 / (divisor > 0 ? divisor : 1);
}

}  // namespace

namespace serial {

Line& com_line() { return st().line; }
ReadTurn& com_read_turn() { return st().turn; }
int com_irq_in_use() { return st().irq; }
int com_port_index() { return st().port_index; }

}  // namespace serial

// A port in use keeps its present device; the next com_reopen sees that the specs differ and opens
// anew. An idle port drops a device made from another spec at once, and com_open makes the new
// one.
void com_set_port_spec(int port, const std::string& spec) {
    if (port < 1 || port > 4) return;
    auto& slot = st().slots[static_cast<size_t>(port - 1)];
    slot.spec = spec;
    bool in_use = st().port_open && st().port_index == port - 1;
    if (!in_use && slot.dev && slot.device_spec != effective_spec(port)) slot.dev.reset();
}

std::string com_port_spec(int port) {
    if (port < 1 || port > 4) return "";
    return effective_spec(port);
}

// The port and its parameters are checked before any device is touched, and the driver's line
// state changes only once the device has opened. A failed open therefore leaves port_index, irq
// and lost as they were, with the reason in open_error.
int com_open(int port, char parity, int stop_bits, int data_bits, int baud_code, int rts_cts,
             int xon_xoff, int tx_timeout, int irq) {
    ComState& s = st();
    if (s.port_open) {
        s.open_error = "COM" + std::to_string(s.port_index + 1) + " is already open";
        return 1;
    }
    s.open_error.clear();
    if (port < 1 || port > 4) {
        s.open_error = "no port COM" + std::to_string(port);
        return 2;
    }
    // The automatic choice comes before the range check, so 0 is accepted: ports 1 and 3 get IRQ
    // 4, ports 2 and 4 get IRQ 3.
    if (irq == 0) {
        s.auto_irq_used = true;
        irq = (port == 1 || port == 3) ? 4 : 3;
    }
    if (irq < 2 || irq > 7) {
        s.open_error = "IRQ " + std::to_string(irq) + " is not in 2..7";
        return 4;
    }
    serial::LineParams p;
    p.parity = parity;
    p.stop_bits = stop_bits;
    p.data_bits = data_bits;
    p.baud = baud_from_code(baud_code);
    if (p.baud == 0) {
        s.open_error = "no baud rate for code " + std::to_string(baud_code);
        return 2;
    }

    auto& slot = s.slots[static_cast<size_t>(port - 1)];
    std::string spec = effective_spec(port);
    // A device made from the same spec is used again. Otherwise the old one is destroyed before
    // its successor is made, so the two never exist together.
    if (!slot.dev || slot.device_spec != spec) {
        slot.dev.reset();
        slot.dev = serial::make_device(spec, port);
        slot.device_spec = spec;
    }
    serial::Device* dev = slot.dev.get();
    int r = dev->open(p);
    if (r != 0) {
        s.open_error = dev->open_error();
        if (s.open_error.empty()) s.open_error = spec + ": no device answers";
        return r;
    }

    s.port_index = port - 1;
    s.irq = irq;
    s.lost = false;
    // Starting from the present carrier means a line that never shows one counts as Open, not as
    // NoCarrier.
    s.carrier_seen = dev->carrier();
    // The line must be attached before the reader or receiver below is set up, because received
    // bytes may arrive from then on.
    s.line.attach(dev, rts_cts != 0, xon_xoff != 0, tx_timeout);
    serial::Line* line = &s.line;
    s.hold_ms = serial::hold_bound_ms(p);
    if (dev->threaded()) {
        s.turn.start(dev, line, s.hold_ms);
        if (dev->parks()) platform::set_parked_reader(&s.turn);
    } else {
        dev->set_receiver([line](const uint8_t* b, size_t n) { line->receive(b, n); });
    }
    s.port_open = true;
    return 0;
}

// Takes down in the reverse order of com_open: the reader stops first, then the receiver and the
// line let go, and the device closes last, so nothing delivers into a detached line. The device
// object stays in its slot, and lost is left alone so that com_line_state can still report it.
void serial::ComState::close() {
    if (!port_open) return;
    serial::Device* dev = slots[static_cast<size_t>(port_index)].dev.get();
    if (turn.running()) {
        platform::set_parked_reader(nullptr);
        turn.stop();
    }
    dev->set_receiver(nullptr);
    line.detach();
    dev->close();
    port_open = false;
}

void com_close() { st().close(); }

// The device is asked first; if it refuses, the line's flow control, time-out and hold bound stay
// as they were. The hold bound depends on the speed, so both its stored value and the reader's
// copy are renewed.
int com_set_params(char parity, int stop_bits, int data_bits, int baud_code, int rts_cts,
                   int xon_xoff, int tx_timeout) {
    ComState& s = st();
    if (!s.port_open || s.line.gone()) return -1;
    serial::LineParams p;
    p.parity = parity;
    p.stop_bits = stop_bits;
    p.data_bits = data_bits;
    p.baud = baud_from_code(baud_code);
    if (p.baud == 0) return 2;
    int r = current_device()->reconfigure(p);
    if (r != 0) return r;
    s.line.reconfigure(rts_cts != 0, xon_xoff != 0, tx_timeout);
    s.hold_ms = serial::hold_bound_ms(p);
    s.turn.set_bound_ms(s.hold_ms);
    return 0;
}

int com_reopen(const LineView& l, int xon_xoff, int tx_timeout) {
    const ComState& s = st();
    // The same port number is not enough: a changed spec needs another device. IRQ 0 matches
    // whatever IRQ the open port has.
    bool same_port = s.port_open && l.com_port == s.port_index + 1 &&
                     s.slots[static_cast<size_t>(s.port_index)].device_spec == effective_spec(l.com_port) &&
                     (l.irq == 0 || l.irq == s.irq);
    if (same_port) {
        int r = com_set_params(l.parity, l.stop_bits, l.data_bits, l.baud_code, l.rts_cts, xon_xoff,
                               tx_timeout);
        // A refusal (2) goes back to the caller with the port still open; only -1 leads on to the
        // close and open.
        if (r >= 0) return r;
    }
    com_close();
    // A telnet host that asks on this connection is told the emulation
    // live now (it may have changed since the last connection).
    com_set_terminal_type(telnet_terminal_type(l.emulation));
    return com_open(l.com_port, l.parity, l.stop_bits, l.data_bits, l.baud_code, l.rts_cts, xon_xoff,
                    tx_timeout, l.irq);
}

bool com_is_open() { return st().port_open; }

std::string com_open_error() { return st().open_error; }

serial::LineKind com_line_kind() {
    ComState& s = st();
    if (!s.port_open) return serial::LineKind::serial;
    return s.slots[static_cast<size_t>(s.port_index)].dev->kind();
}

// The open check is needed because com_line_kind answers serial for a closed port, and that kind
// can have a modem.
bool com_line_has_modem() { return com_is_open() && serial::line_kind_has_modem(com_line_kind()); }

bool com_port_has_modem() {
    if (!com_is_open()) return false;
    const serial::LineKind k = com_line_kind();
    return k == serial::LineKind::modem || k == serial::LineKind::memory ||
           com_port_marked_modem(st().port_index + 1);
}

void com_set_port_modem(int port, bool marked) {
    if (port >= 1 && port <= 4) serial::context().modem_marked[static_cast<size_t>(port - 1)] = marked;
}

bool com_port_marked_modem(int port) {
    return port >= 1 && port <= 4 && serial::context().modem_marked[static_cast<size_t>(port - 1)];
}

uint64_t com_receive_hold_ms() { return st().port_open ? st().hold_ms : UINT64_MAX; }

namespace {

// The loop runs over the live list, so a tap must not add or remove taps from inside its callback.
void tap_received(const uint8_t* p, int n) {
    if (n > 0)
        for (LineTap* t : st().taps) t->received(p, n);
}
void tap_sent(const uint8_t* p, int n) {
    if (n > 0)
        for (LineTap* t : st().taps) t->sent(p, n);
}
void tap_sent(const char* text) { tap_sent(reinterpret_cast<const uint8_t*>(text), static_cast<int>(std::strlen(text))); }

}  // namespace

// The list does not own the taps: remove one before it is destroyed. One added twice is called
// twice, and a single removal takes out both entries.
void com_add_tap(LineTap* tap) { st().taps.push_back(tap); }
void com_remove_tap(LineTap* tap) { std::erase(st().taps, tap); }

int com_rx_count() { return st().line.rx_count(); }
// An empty ring also reads as 0, so the count is checked first; otherwise the taps would be shown
// a zero byte that never came.
int com_getc() {
    if (st().taps.empty() || st().line.rx_count() <= 0) return st().line.getc();
    const uint8_t b = static_cast<uint8_t>(st().line.getc());
    tap_received(&b, 1);
    return b;
}
int com_read(uint8_t* buf, int max) {
    const int n = st().line.read(buf, max);
    tap_received(buf, n);
    return n;
}
// Bytes thrown away here are not shown to the taps.
void com_flush_rx() { st().line.flush_rx(); }
// The taps see the byte before it is sent, so they also see one whose send ends in -2.
int com_putc(uint8_t b) {
    tap_sent(&b, 1);
    return st().line.putc(b);
}
int com_puts(const char* text) {
    tap_sent(text);
    return st().line.puts(text);
}
int com_write(const uint8_t* buf, int len) {
    tap_sent(buf, len);
    return st().line.write(buf, len);
}
// Unlike the other sends, the taps are told afterwards, since a dropped reply never goes out.
int com_reply(const char* text) {
    const bool queued = st().line.reply(text);
    if (queued) tap_sent(text);
    return queued ? 1 : 0;
}
void com_drain_replies() { st().line.drain_replies(); }
bool com_line_gone() { return st().port_open && st().line.gone(); }
int com_xoff_held() { return st().line.xoff_held() ? 1 : 0; }
void com_xoff_clear() { st().line.xoff_clear(); }
void com_timer_start() { st().line.timer_start(); }
int com_timer_expired() { return st().line.timer_expired() ? 1 : 0; }
void com_set_tx_timeout(int seconds) { st().line.set_tx_timeout(seconds); }

int com_tx_pending() {
    serial::Device* dev = current_device();
    return dev ? dev->tx_pending() : 0;
}

// Once this call has seen the line gone, lost keeps the answer at Closed, through com_close and
// failed opens alike, until an open succeeds.
LineState com_line_state() {
    ComState& s = st();
    if (!s.port_open) return s.lost ? LineState::Closed : LineState::NotOpen;
    if (s.lost || s.line.gone()) {
        s.lost = true;
        return LineState::Closed;
    }
    serial::Device* dev = current_device();
    if (dev->carrier()) {
        s.carrier_seen = true;
        return LineState::Open;
    }
    return s.carrier_seen ? LineState::NoCarrier : LineState::Open;
}

int com_carrier() {
    serial::Device* dev = current_device();
    return dev && dev->dcd() ? 1 : 0;
}

int com_cts() {
    serial::Device* dev = current_device();
    return dev && dev->cts() ? 1 : 0;
}

// Modem control goes through the line (serialised with the receive side's
// writes) while open, and straight to the device while closed.
namespace {

// Callers pass the same operation twice, as a member of Line and of Device, and port_open picks
// one. Without a device the request is dropped.
void modem_control(void (serial::Line::*op)(bool), void (serial::Device::*dev_op)(bool), bool on) {
    serial::Device* dev = current_device();
    if (!dev) return;
    if (st().port_open) (st().line.*op)(on);
    else (dev->*dev_op)(on);
}

}  // namespace

void com_dtr_off() { modem_control(&serial::Line::set_dtr, &serial::Device::set_dtr, false); }
void com_dtr_on() { modem_control(&serial::Line::set_dtr, &serial::Device::set_dtr, true); }
void com_rts_off() { modem_control(&serial::Line::set_rts, &serial::Device::set_rts, false); }
void com_rts_on() { modem_control(&serial::Line::set_rts, &serial::Device::set_rts, true); }

// Blocks the caller for about a fifth of a second. The loop checks the clock again after each
// idle, so an early wake does not cut the break short.
void com_send_break() {
    if (!current_device()) return;
    modem_control(&serial::Line::set_break, &serial::Device::set_break, true);
    uint64_t until = platform::millis() + 201;
    while (platform::millis() < until) platform::idle_until(until);
    modem_control(&serial::Line::set_break, &serial::Device::set_break, false);
}
