// Paced sending: text for a line whose far end takes it slowly (a board's
// console without flow control, a bootloader's prompt): a delay after each
// character, a delay after each line, or a wait for the echo of each line
// with a time-out. A PacedSend goes a step at a time, never blocking
// beyond the line's own flow control, so the main loop can run it between
// its passes (a paste) and a transfer can wait between its steps.
#pragma once

#include <cstdint>
#include <string>

namespace serial {

struct Pacing {
    int char_ms = 0;  // after every character (a line's end included)
    int line_ms = 0;  // after every line's end (in place of char_ms there)
    int echo_ms = 0;  // > 0: after a line's end, wait for its echo, at most this long
    bool any() const { return char_ms > 0 || line_ms > 0 || echo_ms > 0; }
};

// Port n's pacing from korvex.conf (COMn.char_delay, COMn.line_delay,
// COMn.echo_wait).
Pacing port_pacing(int port);

class PacedSend {
public:
    PacedSend() = default;
    PacedSend(std::string bytes, Pacing p) : bytes_(std::move(bytes)), pacing_(p) {}
    void append(const std::string& more) { bytes_ += more; }
    bool done() const { return pos_ >= bytes_.size(); }
    size_t sent() const { return pos_; }
    size_t size() const { return bytes_.size(); }
    // Sends what is due by now (platform::millis()): without pacing all of
    // it; else a character, or a line up to its end when only lines are
    // paced. The time the next step is due (0 when done); an echo being
    // waited for ends the wait early when it comes (a received byte wakes
    // the program). -2 when the line's flow control or transmitter gave
    // up (as com_write's result); nothing more is sent then.
    int64_t step(uint64_t now);

private:
    // A line ends at LF, or at CR that no LF follows.
    bool line_end_at(size_t i) const;

    std::string bytes_;
    Pacing pacing_;
    size_t pos_ = 0;
    uint64_t due_ = 0;
    size_t line_start_ = 0;          // where the line being sent began
    uint64_t line_received_ = 0;     // bytes received when it began
    uint64_t echo_until_ = 0;        // > 0: waiting for an echo until then
    uint64_t echo_target_ = 0;       // received() that counts as the echo
};

}  // namespace serial
