// The Zmodem engine's side of the line: bytes read in chunks and decoded
// into headers and subpackets, with a time limit, the user's cancel and a
// closed line; headers and the cancel sequence sent.
#pragma once

#include <cstdint>
#include <string>

#include "xfer/zmodem.h"
#include "xfer/zmodem_frame.h"

namespace zm {

// What a wait on the line brought.
enum class Got : int8_t {
    Header, BadHeader, Data, BadData,
    Cancel,      // the other side sent five CANs
    TimedOut,    // nothing complete within the time (poll: nothing complete waits)
    UserCancel,  // the user pressed Esc or Cancel
    Closed,      // the line closed with nothing left to read
};

class Link {
public:
    explicit Link(ZmEnv& env) : env_(env) {}

    // Decodes until something is complete or timeout_ms passes.
    Got next(uint64_t timeout_ms);
    // Decodes what is waiting now, without waiting: TimedOut when nothing
    // complete is there.
    Got poll();
    // Bytes to decode before what the line brings.
    void push_front(const std::string& bytes);

    Decoder dec;
    Escaper esc;
    bool crc32 = false;  // binary headers and subpackets go out with CRC-32

    void send(const std::string& bytes);
    // Bytes written and not yet on the wire: what the line tells, or, with
    // by_speed (a pty, a socket, whose queue cannot be counted, once errors
    // showed that a long queue costs), what the live speed says is still
    // to go.
    long long queued();
    bool by_speed = false;
    void send_hex(const Header& h);
    void send_bin(const Header& h);
    // Eight CANs, then ten backspaces to wipe them from a shell's line.
    void send_cancel();
    // Drops what waits on the line and in the read buffer.
    void drop_input();
    // The next byte, undecoded, within timeout_ms (-1 none); skip_raw takes it.
    int peek_raw(uint64_t timeout_ms);
    void skip_raw();
    // After a transfer: bytes read and not decoded go back to the terminal.
    void hand_back_rest();
    // Bytes the decoder skipped while hunting for a header since the last
    // thing it found (a flood of noise ends the transfer).
    uint64_t skipped() const { return skipped_; }
    uint64_t now() { return env_.line.now_ms(); }
    bool line_closed() const { return closed_; }

private:
    Got decode();
    bool fill();  // true when bytes came
    ZmEnv& env_;
    uint8_t buf_[4096];
    int pos_ = 0, len_ = 0;
    std::string front_;
    size_t front_pos_ = 0;
    uint64_t skipped_ = 0;
    long long model_ = 0;      // bytes the speed model holds queued at model_at_
    uint64_t model_at_ = 0;
    bool closed_ = false;
};

}  // namespace zm
