// Telnet on a byte stream, with no socket of its own: libtelnet with binary
// both ways and suppress go-ahead. As a client it lets the host echo and
// tells it the terminal type and an 80x24 window (NAWS); as a server (a
// caller reached the built-in modem) it echoes itself, so the caller's
// telnet goes to character mode. The telnet: line and the built-in modem
// both speak it. IAC is doubled on the way out and
// undoubled on the way in, so every byte value crosses. While the far end
// does not send binary, its CR NUL (a bare carriage return on a telnet
// line) arrives as CR alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct telnet_t;
union telnet_event_t;

namespace serial {

class TelnetCodec {
public:
    enum class Role : uint8_t { client, server };
    explicit TelnetCodec(Role role);
    ~TelnetCodec();
    TelnetCodec(const TelnetCodec&) = delete;
    TelnetCodec& operator=(const TelnetCodec&) = delete;

    // The opening negotiation, appended to *wire.
    void start(std::string* wire);
    // Data to the far end, encoded onto *wire.
    void encode(const uint8_t* p, size_t n, std::string* wire);
    // IAC BREAK onto *wire.
    void send_break(std::string* wire);
    // Bytes from the far end: data appended to *data, answers to *wire.
    void decode(const char* p, size_t n, std::string* data, std::string* wire);

private:
    static void event(telnet_t* t, telnet_event_t* ev, void* user);
    void take_data(const char* p, size_t n);
    Role role_;
    telnet_t* telnet_ = nullptr;
    std::string* wire_ = nullptr;
    std::string* data_ = nullptr;
    bool far_binary_ = false;  // the far end sends binary (it said WILL BINARY)
    bool after_cr_ = false;    // the last data byte taken was a CR
};

}  // namespace serial
