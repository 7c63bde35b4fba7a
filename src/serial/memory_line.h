// The in-memory line for tests: the port spec "memory" gives COMn a device
// whose far end the test drives. Everything is synchronous and deterministic:
// send() runs the receive algorithm at once on the calling thread (no reader
// thread), and far-end actions scheduled at virtual times run from the idle
// hook, so a time-out costs nothing.
//
//   com_set_port_spec(1, "memory");
//   auto& far = serial::memory_far(1);
//   far.reset();
//   far.install_idle_hook();
//   com_open(1, 'N', 1, 8, 96, 0, 1, 3, 0);
//   far.send("\x13");                       // peer XOFF
//   far.after(2000, [&] { far.send("\x11"); });  // XON 2 s later
//   com_putc('A');                          // held, then sent
//   EXPECT_EQ(far.take_sent(), "A");
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "serial/device.h"

namespace serial {

class MemoryFar {
public:
    // The far end transmits. Bytes sent while the program has the port
    // closed are lost, as on a real line.
    void send(std::string_view bytes);
    void send(const uint8_t* p, size_t n);

    // What the program wrote since the last take_sent().
    std::string take_sent();
    const std::string& sent() const { return sent_; }
    // Called for each byte the program writes, after it is recorded (a
    // scripted peer answers from here, or schedules an answer).
    void on_byte(std::function<void(uint8_t)> fn) { on_byte_ = std::move(fn); }

    // A far end that stops reading: the program's writes take at most
    // `bytes` more (negative: no limit, as after reset).
    void set_room(long bytes) { room_ = bytes; }
    // The far end has gone: writes fail for good (and the program sees the
    // line closed).
    void set_gone(bool gone) { gone_ = gone; }

    // Status lines the far end drives (both on after reset).
    void set_cts(bool on) { cts_ = on; }
    void set_dcd(bool on) { dcd_ = on; }
    void set_dsr(bool on) { dsr_ = on; }
    void set_ri(bool on) { ri_ = on; }
    // Modem control as the program left it.
    bool dtr() const { return dtr_; }
    // Times the program dropped DTR since reset.
    int dtr_drops() const { return dtr_drops_; }
    bool rts() const { return rts_; }
    bool in_break() const { return break_; }
    int breaks() const { return breaks_; }
    bool program_open() const { return open_; }
    const LineParams& params() const { return params_; }
    // Parameter changes applied to the open line (it stayed open).
    int reconfigures() const { return reconfigures_; }
    // Result of the next opens: 0, 2 (nothing answers) or 3 (held elsewhere).
    void set_open_result(int code) { open_result_ = code; }

    // Far-end actions at virtual times (platform::millis()).
    void at(uint64_t ms, std::function<void()> fn);
    void after(uint64_t ms, std::function<void()> fn);
    size_t pending_actions() const { return actions_.size(); }
    // One step of the idle hook: runs the first action due by the deadline,
    // moving the virtual clock to its time, or else moves the clock to the
    // deadline. Waiting for ever with nothing scheduled aborts the test.
    void idle(uint64_t deadline_ms);
    // platform::set_idle_hook with idle() above.
    void install_idle_hook();

    // Back to the defaults: nothing recorded, status lines on, no actions,
    // no reaction, opens succeed. Keeps whether the program has it open.
    void reset();

private:
    friend class MemoryDevice;
    std::string sent_;
    std::function<void(uint8_t)> on_byte_;
    std::multimap<uint64_t, std::function<void()>> actions_;
    Receiver receiver_;
    LineParams params_;
    bool open_ = false;
    bool cts_ = true, dcd_ = true, dsr_ = true, ri_ = false;
    bool dtr_ = false, rts_ = false, break_ = false;
    int breaks_ = 0;
    int dtr_drops_ = 0;
    int reconfigures_ = 0;
    int open_result_ = 0;
    long room_ = -1;
    bool gone_ = false;
};

// The far end of COMn's in-memory line (port 1..4).
MemoryFar& memory_far(int port);
std::unique_ptr<Device> make_memory_device(int port);

}  // namespace serial
