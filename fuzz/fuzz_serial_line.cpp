// The receive ring and its flow control driven by arbitrary line bytes and
// an arbitrary mix of reads, checked against a plain queue model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>

#include "app/context.h"
#include "serial/device.h"
#include "serial/line.h"

namespace {

// Counts the flow-control bytes the line under test sends, so the fuzz loop can compare them with
// the line's own idea of whether it has stopped the far end.
class RecordingDevice : public serial::Device {
public:
    int open(const serial::LineParams&) override { return 0; }
    void close() override {}
    serial::LineKind kind() const override { return serial::LineKind::memory; }
    bool threaded() const override { return false; }
    // Takes one byte per call however many are offered, so looking at p[0] alone counts exactly
    // what was accepted.
    int write(const uint8_t* p, int n) override {
        if (n > 0) {
            if (p[0] == serial::kXoff) ++xoffs;
            if (p[0] == serial::kXon) ++xons;
        }
        return n > 0 ? 1 : 0;
    }
    void set_dtr(bool) override {}
    void set_rts(bool on) override { rts = on; }
    void set_break(bool) override {}
    bool dcd() override { return true; }
    bool cts() override { return true; }
    int xoffs = 0, xons = 0;
    bool rts = true;
};

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ScopedContext<app::Context> context;  // nothing survives from one input to the next
    if (size < 1) return 0;
    // Declared before the line that gets its address, so it is destroyed after it.
    RecordingDevice dev;
    auto line = std::make_unique<serial::Line>();
    line->attach(&dev, (data[0] & 1) != 0, (data[0] & 2) != 0, 3);
    // The ring holds 4096 bytes with flow control, 65536 without.
    const size_t capacity = (data[0] & 3) != 0 ? serial::kRingSize : serial::kWideRingSize;
    std::deque<uint8_t> model;
    size_t i = 1;
    while (i < size) {
        uint8_t op = data[i++];
        // The low two bits of op pick the operation and the upper six the size, from 1 to 4033,
        // which keeps a read within buf. For example, op 0x05 is a read with n = 65.
        size_t n = (op >> 2) * 64u + 1;
        switch (op & 3) {
            case 0: {  // the far end sends the next bytes, repeated to n
                size_t len = size - i < 8 ? size - i : 8;
                // Also keeps k % len from dividing by zero once the input has run out.
                if (len == 0) break;
                for (size_t k = 0; k < n; ++k) {
                    uint8_t b = data[i + k % len];
                    line->receive(&b, 1);
                    // The ring holds one byte less than its size. When it is full the new byte is
                    // dropped and the older ones stay.
                    if (model.size() < capacity - 1) model.push_back(b);
                }
                i += len;
                break;
            }
            case 1: {
                uint8_t buf[serial::kRingSize];
                int got = line->read(buf, static_cast<int>(n));
                // A read hands over what is queued, up to n, and a short count is not an error.
                check(got == static_cast<int>(n < model.size() ? n : model.size()));
                for (int k = 0; k < got; ++k) {
                    check(buf[k] == model.front());
                    model.pop_front();
                }
                break;
            }
            case 2: {
                int b = line->getc();
                if (model.empty()) {
                    // An empty ring reads as 0, the same as a queued zero byte, so the model
                    // decides which case applies.
                    check(b == 0);
                } else {
                    check(b == model.front());
                    model.pop_front();
                }
                break;
            }
            default:
                line->flush_rx();
                model.clear();
                break;
        }
        check(line->rx_count() == static_cast<int>(model.size()));
        // One XOFF per stop, one XON per release.
        check(dev.xoffs - dev.xons == 0 || dev.xoffs - dev.xons == 1);
        // With the difference held to 0 or 1, unequal counts mean an XOFF is still waiting for its
        // XON, also after a flush.
        check(line->xoff_sent() == (dev.xoffs != dev.xons));
    }
    return 0;
}
