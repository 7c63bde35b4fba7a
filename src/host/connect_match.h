// The modem's "CONNECT" seen byte by byte while host mode waits for a call,
// and the speed the connect line names.
#pragma once

#include <cstdint>
#include <string_view>

class ConnectMatcher {
public:
    void reset() { got_ = 0; }
    // True when b completes "CONNECT"; a byte that does not fit starts the
    // match again (at its first letter when it is a "C").
    bool feed(uint8_t b);

private:
    int got_ = 0;
};

// The speed (baud rate / 100) of what follows "CONNECT": the first byte
// (the blank) is skipped; digits after it (up to 11) are the baud rate,
// else 300 baud (3).
int host_connect_speed(std::string_view rest);
