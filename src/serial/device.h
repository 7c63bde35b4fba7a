// What the driver needs of a line: open and close with line parameters,
// receive, transmit without blocking, the modem control and status lines and
// break. A tty, a TCP or telnet connection and the in-memory test line
// implement it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace serial {

// What a line is. Modem strings (the init string, and the dialer's) go only
// to lines that can have a modem behind them: a serial device, a pty (a
// modem emulator may run there), the built-in modem and the in-memory test
// line that stands in for a serial one. A raw TCP or telnet line reaches a
// host directly, which would read the string as typed input.
enum class LineKind { serial, pty, tcp, telnet, modem, memory };
constexpr bool line_kind_has_modem(LineKind k) {
    return k != LineKind::tcp && k != LineKind::telnet;
}

// What an open does to DTR and RTS: raise both (a modem goes ready), keep
// them as the device has them (a board that resets on DTR stays as it is),
// or lower both.
enum class OpenLines : uint8_t { Raise, Keep, Lower };

struct LineParams {
    char parity = 'N';  // 'N', 'O' or 'E'
    int stop_bits = 1;
    int data_bits = 8;
    int baud = 9600;
    OpenLines lines = OpenLines::Raise;  // at open only
};

// The modem lines, as bits of modem_lines(): the two the program drives and
// the four the far end does.
inline constexpr int kLineDtr = 1, kLineRts = 2, kLineCts = 4, kLineDsr = 8, kLineDcd = 16,
                     kLineRi = 32;

// Called with received bytes by a device that delivers them itself (the
// in-memory line runs it on the thread of whoever sends).
using Receiver = std::function<void(const uint8_t*, size_t)>;

class Device {
public:
    virtual ~Device() = default;

    // 0 opened, 2 nothing answers there, 3 held by another program.
    virtual int open(const LineParams& p) = 0;
    // Why the last open failed: the device or host and the system's reason
    // ("/dev/ttyUSB0: No such file or directory"); "" after a success.
    virtual std::string open_error() const { return {}; }
    virtual LineKind kind() const = 0;
    // Leaves DTR as it is (a modem stays on line); a connection stays up.
    virtual void close() = 0;
    // Applies new parameters to the open device without closing it, so
    // nothing received is lost: 0 applied, 2 refused, -1 the device cannot
    // (it is not open, or its line is gone): close and open it instead.
    virtual int reconfigure(const LineParams&) { return -1; }

    // True when the driver runs a reader thread over read(); false when the
    // device hands received bytes to the receiver itself.
    virtual bool threaded() const { return true; }
    virtual void set_receiver(Receiver) {}

    // Reader thread only. Blocks until something happens: >0 bytes read,
    // 0 nothing to deliver (call again; kick() makes it return 0), -1 the
    // line is gone (the far end closed), -2 stop_read() was called. With
    // max 0 (the ring is full) it reads nothing and waits for kick() or
    // stop_read().
    virtual int read(uint8_t*, int /*max*/) { return -2; }
    // Makes a blocked read() return -2 (and every later one until open).
    virtual void stop_read() {}
    // Makes a blocked read() or park() return (the ring has room again, or
    // the reader is asked to park or to read again).
    virtual void kick() {}

    // A device that can leave received bytes to whoever has the turn to
    // read it (serial/read_turn.h): the reader parks with park() and the
    // main thread reads with read_now() meanwhile, never both at once.
    virtual bool parks() const { return false; }
    // Reader thread only: reads nothing and waits until kick(), stop_read(),
    // a write or a wanted write that needs the reader's own wait, or until
    // timer_fd (a timerfd) expires; received bytes stay in the device. True
    // when the reader must read now (the timer, a stop, a wanted write, the
    // device's own events), false when only a kick ended the wait.
    virtual bool park(int /*timer_fd*/) { return true; }
    // Whoever has the turn, never blocking: what read() would deliver of
    // what the device already holds: >0 bytes (fewer than max: nothing more
    // waits, as far as the device can tell), 0 nothing, -1 the line is gone.
    virtual int read_now(uint8_t*, int /*max*/) { return 0; }
    // Bytes that have come and that nobody has read yet, as far as the
    // device can tell without reading (a look from the main thread while
    // the reader is parked); -1 when it cannot tell.
    virtual long rx_unread() { return -1; }

    // Never blocks: bytes taken, 0 when the transmitter cannot take any now.
    // Bytes written to a line that is gone are taken and lost.
    virtual int write(const uint8_t* p, int n) = 0;
    // The line has failed for good since open (a write got EPIPE or EIO, the
    // far end closed): nothing written will arrive.
    virtual bool gone() { return false; }
    // Asks for one platform::wake() when write() can take bytes again.
    virtual void want_writable() {}
    // Receive side: writes one byte at once (an XOFF or XON that stops or
    // releases the peer), waiting briefly for the transmitter if it must.
    virtual void write_urgent(uint8_t b) { write(&b, 1); }
    // Bytes taken by write() and not yet sent on the line, as far as the
    // device can tell (0 when it cannot).
    virtual int tx_pending() { return 0; }

    virtual void set_dtr(bool on) = 0;
    virtual void set_rts(bool on) = 0;
    virtual void set_break(bool on) = 0;
    virtual bool dcd() = 0;
    virtual bool cts() = 0;
    // Carrier as the device last saw it, for a look on every main-loop pass:
    // a device that watches carrier itself answers without asking the line.
    virtual bool carrier() { return dcd(); }
    // The modem lines as the device last saw them (kLine* bits), without
    // asking the line; -1 when it has none (a pty, a network line).
    virtual int modem_lines() { return -1; }
};

}  // namespace serial
