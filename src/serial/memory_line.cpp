/*
 * Joins the program's side of a serial port to a far end driven by calls in the same process.
 * MemoryDevice holds only a reference, so the state of the line lives in MemoryFar and outlasts
 * any one device. Bytes the program writes go into sent_ and then to the on_byte_ reaction, while
 * send() hands bytes straight to the receiver the device registered. Waiting is simulated: idle()
 * either runs the earliest scheduled action or moves the virtual clock, one step per call.
 */
#include "serial/memory_line.h"

#include "serial/context.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/idle.h"

namespace serial {

class MemoryDevice : public Device {
public:
    explicit MemoryDevice(MemoryFar& far) : far_(far) {}
    // The receiver is cleared because the MemoryFar lives on and a later send() would otherwise
    // call it.
    ~MemoryDevice() override { far_.receiver_ = nullptr; far_.open_ = false; }

    int open(const LineParams& p) override {
        if (far_.open_result_ != 0) return far_.open_result_;
        far_.params_ = p;
        far_.open_ = true;
        // Both lines are set directly and not through set_dtr(), so an open that lowers DTR does
        // not count in dtr_drops_.
        if (p.lines != OpenLines::Keep) far_.dtr_ = far_.rts_ = p.lines == OpenLines::Raise;
        return 0;
    }
    int reconfigure(const LineParams& p) override {
        if (!far_.open_ || far_.gone_) return -1;
        far_.params_ = p;
        ++far_.reconfigures_;
        return 0;
    }
    std::string open_error() const override {
        if (far_.open_result_ == 0) return {};
        return far_.open_result_ == 3 ? "memory: in use" : "memory: the test line refuses";
    }
    LineKind kind() const override { return LineKind::memory; }
    void close() override {
        far_.open_ = false;
        far_.rts_ = false;  // DTR stays on
    }
    bool threaded() const override { return false; }
    void set_receiver(Receiver r) override { far_.receiver_ = std::move(r); }

    // One byte per call, like a UART holding register, so the driver looks
    // at flow control between any two bytes.
    int write(const uint8_t* p, int n) override {
        if (far_.gone_) return n;  // taken and lost
        if (n <= 0 || far_.room_ == 0) return 0;
        // A negative room_ is left alone and so never runs out; with room_ 2, two writes take a
        // byte each and the third returns 0.
        if (far_.room_ > 0) --far_.room_;
        far_.sent_.push_back(static_cast<char>(p[0]));
        if (far_.on_byte_) far_.on_byte_(p[0]);
        return 1;
    }
    void set_dtr(bool on) override {
        if (far_.dtr_ && !on) ++far_.dtr_drops_;
        far_.dtr_ = on;
    }
    void set_rts(bool on) override { far_.rts_ = on; }
    void set_break(bool on) override {
        if (on && !far_.break_) ++far_.breaks_;
        far_.break_ = on;
    }
    bool gone() override { return far_.gone_; }
    bool dcd() override { return far_.dcd_; }
    bool cts() override { return far_.cts_; }
    int modem_lines() override {
        return (far_.dtr_ ? kLineDtr : 0) | (far_.rts_ ? kLineRts : 0) | (far_.cts_ ? kLineCts : 0) |
               (far_.dsr_ ? kLineDsr : 0) | (far_.dcd_ ? kLineDcd : 0) | (far_.ri_ ? kLineRi : 0);
    }

private:
    MemoryFar& far_;
};

void MemoryFar::send(std::string_view bytes) {
    send(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void MemoryFar::send(const uint8_t* p, size_t n) {
    if (open_ && receiver_) receiver_(p, n);
}

std::string MemoryFar::take_sent() {
    std::string out;
    out.swap(sent_);
    return out;
}

// A multimap keeps equal keys in insertion order, so two actions set for the same millisecond run
// in the order they were scheduled.
void MemoryFar::at(uint64_t ms, std::function<void()> fn) { actions_.emplace(ms, std::move(fn)); }

void MemoryFar::after(uint64_t ms, std::function<void()> fn) {
    at(platform::millis() + ms, std::move(fn));
}

void MemoryFar::idle(uint64_t deadline_ms) {
    uint64_t now = platform::millis();
    auto it = actions_.begin();
    if (it != actions_.end() && it->first <= deadline_ms) {
        if (it->first > now) platform::clock_advance(it->first - now);
        // The action is moved out and erased before it runs, since it may schedule more actions or
        // call reset(), which empties the map.
        auto fn = std::move(it->second);
        actions_.erase(it);
        fn();
        return;
    }
    if (deadline_ms == platform::kForever) {
        std::fprintf(stderr, "memory line: waiting for ever with no far-end action scheduled\n");
        std::abort();
    }
    if (deadline_ms > now) platform::clock_advance(deadline_ms - now);
}

void MemoryFar::install_idle_hook() {
    // The hook keeps a plain this pointer, so this object must live as long as the hook can be
    // called.
    platform::set_idle_hook([this](uint64_t deadline) { idle(deadline); });
}

// DTR, RTS, the parameters and the receiver are also left as they were.
void MemoryFar::reset() {
    sent_.clear();
    on_byte_ = nullptr;
    actions_.clear();
    cts_ = dcd_ = dsr_ = true;
    ri_ = false;
    break_ = false;
    breaks_ = 0;
    dtr_drops_ = 0;
    reconfigures_ = 0;
    open_result_ = 0;
    room_ = -1;
    gone_ = false;
}

MemoryFar& memory_far(int port) {
    // Any port outside 1 to 4 shares the line of port 1, which keeps the index within 0 to 3.
    if (port < 1 || port > 4) port = 1;
    return context().memory_fars[static_cast<size_t>(port - 1)];
}

std::unique_ptr<Device> make_memory_device(int port) {
    return std::make_unique<MemoryDevice>(memory_far(port));
}

}  // namespace serial
