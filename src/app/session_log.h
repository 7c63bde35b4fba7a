// --log FILE: what the line receives (and with --log-sent what is sent), a
// line at a time, each with its time stamp and direction, flushed at each
// line:
//   2027-01-04 05:20:55.123 < login:
//   2027-01-04 05:20:55.410 > root
// A line ends at LF (received) or at CR or LF (sent; a CR LF pair is one
// end); the bytes are kept as they came, controls and sequences too, and
// the end itself is left out. A line still open is written when the other
// direction writes one (so the order stays), and when the log closes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "serial/com.h"

class SessionLog : public LineTap {
public:
    // Appends to path; false when it cannot be opened (*error says why).
    bool open(const std::string& path, bool with_sent, std::string* error);
    ~SessionLog() override { close(); }
    void close();

    void received(const uint8_t* p, int n) override;
    void sent(const uint8_t* p, int n) override;

    // The time stamp's text; the local time to the millisecond when unset
    // (tests give a fixed one).
    std::function<std::string()> clock;

private:
    struct Side {
        std::string text;
        bool open = false;    // a line has begun
        bool after_cr = false;
    };
    void feed(Side& side, char mark, const uint8_t* p, int n, bool cr_ends);
    void emit(Side& side, char mark);
    void write_line(Side& side, char mark);
    std::string stamp();
    FILE* f_ = nullptr;
    bool with_sent_ = false;
    Side rx_, tx_;
};
