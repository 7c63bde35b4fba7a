// The serial port driver: receive ring with flow control, transmission with
// time-outs, port control, status lines and clock waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "serial/device.h"

// Receive ring and transmit.
int com_rx_count();                           // bytes waiting, 0..4095
// How long received bytes may be left in the open line's device: the time
// 2 KiB take at its speed (UINT64_MAX while no port is open).
uint64_t com_receive_hold_ms();
int com_getc();                               // next byte 0..255, 0 when none
int com_read(uint8_t* buf, int max);          // bytes copied
void com_flush_rx();
// A send waits for flow control and the transmitter for at most the
// transmit time-out; Esc gives the wait up, Alt-Q gives it up and stays
// queued; either way the result is -2.
int com_putc(uint8_t b);                      // 0 sent, -2 timed out
int com_puts(const char* text);               // bytes sent or -2
int com_write(const uint8_t* buf, int len);   // bytes sent or -2
int com_tx_pending();  // bytes written and not yet on the line (0 unknown)
// A terminal reply: queued for the line without waiting, dropped whole when
// the host has left a few kilobytes of replies unread; 1 queued, 0 dropped.
int com_reply(const char* text);
// Sends what the transmitter takes of the queued replies; never waits.
void com_drain_replies();
// The open line has failed for good (a write met EPIPE, EIO or a closed
// connection): what is sent is lost.
bool com_line_gone();
int com_xoff_held();
void com_xoff_clear();
void com_timer_start();
int com_timer_expired();

// Port control. Result of com_open: 0 opened, 1 already open, 2 no device
// answers, 3 held by another copy of the program, 4 IRQ not in 2..7.
int com_open(int port, char parity, int stop_bits, int data_bits, int baud_code, int rts_cts,
             int xon_xoff, int tx_timeout, int irq);
void com_close();
// New line parameters for the open port, applied without closing it: what
// was received stays in the ring and the connection stays up. 0 applied,
// 2 refused by the device, -1 not possible here (no port open, its line is
// gone, or the device cannot): close and open instead.
int com_set_params(char parity, int stop_bits, int data_bits, int baud_code, int rts_cts,
                   int xon_xoff, int tx_timeout);
// Gives the port the line's settings (a flow control and transmit time-out
// of the caller's choosing): the same open port takes them through
// com_set_params; another port, a line that is gone (a reconnection) or a
// closed port is closed and opened. com_open's result.
struct LineView;
int com_reopen(const LineView& line, int xon_xoff, int tx_timeout);
bool com_is_open();
// What the open line is doing, as the main loop shows it: Closed when the
// connection or the pty's far end has gone (a read met the end, a write
// failed for good), and stays so when reopening it failed; NoCarrier when
// carrier has dropped since it was last seen on; NotOpen when no port is
// open and none was lost.
enum class LineState { Open, Closed, NoCarrier, NotOpen };
LineState com_line_state();
// Why the last com_open did not open the port: the device or host and the
// reason ("/dev/ttyUSB0: No such file or directory", "tcp:h:23: Connection
// refused"); "" after a success.
std::string com_open_error();
// What the open line is (serial when none is open), and whether modem
// strings belong on it.
serial::LineKind com_line_kind();
bool com_line_has_modem();
// Whether a modem is on the open line, so that what goes to a modem unasked
// (the init string at open, the hang-up question and sequence and ATZ when
// leaving) belongs there: the built-in modem (and the in-memory test line,
// which plays one), or a port the user marked (com_set_port_modem). A pty,
// a USB adapter or a TCP or telnet line has none unless marked. What the
// user asks for by name (Dial, Hangup, Answer) goes by com_line_has_modem.
bool com_port_has_modem();
void com_set_port_modem(int port, bool marked);  // port 1..4
bool com_port_marked_modem(int port);
void com_set_tx_timeout(int seconds);
int com_carrier();
int com_cts();
void com_dtr_off();
void com_dtr_on();
void com_rts_off();
void com_rts_on();
void com_send_break();

// Watchers of the line's traffic (a log, a mirror socket, a headless run's
// standard output): received gets every byte taken from the receive ring
// (by the terminal, a script, a transfer, the dialer), sent every byte
// handed to the transmitter (typed, a script's, a transfer's, a terminal
// reply), each as it passes, on the main thread. A tap must not read from
// or write to the line itself.
struct LineTap {
    virtual ~LineTap() = default;
    virtual void received(const uint8_t*, int) {}
    virtual void sent(const uint8_t*, int) {}
};
void com_add_tap(LineTap* tap);
void com_remove_tap(LineTap* tap);

// Clock waits (through platform::idle_until).
void delay_ticks(int n);
void delay_seconds(int n);
