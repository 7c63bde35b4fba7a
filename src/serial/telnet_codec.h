// Telnet on a byte stream, with no socket of its own: libtelnet with binary
// both ways and suppress go-ahead. As a client it lets the host echo and
// tells it the terminal type and an 80x24 window (NAWS); as a server (a
// caller reached the built-in modem) it echoes itself, so the caller's
// telnet goes to character mode. The telnet: line and the built-in modem
// both speak it. IAC is doubled on the way out and
// undoubled on the way in, so every byte value crosses. While the far end
// does not send binary, its CR NUL (a bare carriage return on a telnet
// line) arrives as CR alone.
//
// libtelnet is handed whole commands only: a subnegotiation longer than
// kMaxSubnegotiation is dropped whole (libtelnet would show the rest of
// one that overflows its buffer as data), and so is the start of a
// compressed stream (MCCP), which neither side's options ever agree to:
// what follows it is shown as it came, never inflated. Each answer goes to
// the out queue whole, where a far end that never reads cannot make it grow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "serial/out_queue.h"

struct telnet_t;
union telnet_event_t;

namespace serial {

class TelnetCodec {
public:
    enum class Role : uint8_t { client, server };
    // The longest subnegotiation taken: the terminal type and the window
    // size the codec deals in need a few dozen bytes.
    static constexpr size_t kMaxSubnegotiation = 512;

    explicit TelnetCodec(Role role);
    ~TelnetCodec();
    TelnetCodec(const TelnetCodec&) = delete;
    TelnetCodec& operator=(const TelnetCodec&) = delete;

    // The opening negotiation, queued on *wire.
    void start(OutQueue* wire);
    // Data to the far end, encoded onto *wire.
    void encode(const uint8_t* p, size_t n, OutQueue* wire);
    // IAC BREAK onto *wire.
    void send_break(OutQueue* wire);
    // Bytes from the far end: data appended to *data (never more bytes than
    // came), each answer offered to *wire whole.
    void decode(const char* p, size_t n, std::string* data, OutQueue* wire);

private:
    // Where a command from the far end stands: libtelnet gets it once whole.
    enum class Scan : uint8_t {
        data,       // between commands
        iac,        // after IAC
        verb,       // after IAC WILL/WONT/DO/DONT: the option follows
        sb_option,  // after IAC SB: the option follows
        sb,         // inside a subnegotiation, held until its end
        sb_iac,     // IAC inside it
        skip,       // inside one being dropped
        skip_iac,   // IAC inside that
        mccp1,      // after IAC SB COMPRESS: the old start marker is "WILL SE"
        mccp1_end,  // its SE
    };
    static void event(telnet_t* t, telnet_event_t* ev, void* user);
    // One byte of a command; false when b must be looked at again (it
    // begins a command after an unfinished subnegotiation).
    bool scan(uint8_t b);
    bool scan_command(uint8_t b);
    bool scan_subnegotiation(uint8_t b);
    bool scan_dropped(uint8_t b);
    // Hands the held command to libtelnet and its answers to the queue.
    void feed_held();
    void take_data(const char* p, size_t n);
    Role role_;
    telnet_t* telnet_ = nullptr;
    OutQueue* wire_ = nullptr;
    std::string* data_ = nullptr;
    std::string* answer_ = nullptr;  // while a command is fed: its answer
    Scan scan_ = Scan::data;
    std::string held_;  // the command being scanned (at most a subnegotiation)
    bool far_binary_ = false;  // the far end sends binary (it said WILL BINARY)
    bool after_cr_ = false;    // the last data byte taken was a CR
};

}  // namespace serial
