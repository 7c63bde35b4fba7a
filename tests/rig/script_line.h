// An engine line in memory, on the program's virtual clock, with a scripted
// far end: steps of "once the engine has sent this, answer that", bytes
// timed to arrive, the hook that sees every write (LineBase::on_write), and
// an alarm for a far end's own time-out. A wait returns at once for bytes
// the engine has not yet seen; else time moves on to the first of its
// deadline, the next arrival and the alarm (as on a real line, bytes
// already seen and left unread do not end a wait).
//
// The engine tests and the fuzz targets share it; a peer (a Kermit packet
// reader, the B+ host, a fuzz input) is what it gives the line.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "rig/line_base.h"

namespace rig {

class ScriptLine : public LineBase {
public:
    // One exchange: once the engine has sent `expect` (after what earlier
    // steps took), `reply` arrives delay_ms later.
    struct Step {
        std::string expect;
        std::string reply;
        uint64_t delay_ms = 0;
    };

    // Puts the program's clock on virtual time, unless it is already.
    ScriptLine();

    std::vector<Step> script;
    size_t step = 0;        // the next step
    std::string unmatched;  // what the engine wrote since the last matched step, while steps remain
    std::string mismatch;   // the first divergence from the script ("step N")
    // Fires the steps that expect nothing (the far end speaks first).
    void start();

    // Bytes that arrive after_ms from now, or at a time of the clock; at
    // the same time they come in the order given.
    void deliver(const std::string& bytes, uint64_t after_ms = 0) {
        if (after_ms == 0 && coming_.empty() && room() >= bytes.size())
            take(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());  // nothing ahead of them
        else
            deliver_queued(bytes, after_ms);
    }
    // One byte that arrives now.
    void deliver(uint8_t b) {
        if (coming_.empty() && room() > 0) take(b);
        else deliver_queued(std::string(1, static_cast<char>(b)), 0);
    }
    void deliver_at(uint64_t at_ms, const std::string& bytes);
    // Chunks still on the way.
    size_t on_the_way() const { return coming_.size(); }
    // Nothing on the way or waiting to be read.
    bool drained();

    // The far end's one alarm: on_alarm runs once the clock reaches
    // alarm_ms while the engine waits, and alarm_ms goes back to
    // UINT64_MAX (none).
    std::function<void()> on_alarm;
    uint64_t alarm_ms = UINT64_MAX;

    std::string sent;        // everything the engine wrote
    bool keep_sent = true;   // false: sent stays empty (a long transfer)
    uint64_t waits = 0;
    // A wait for ever with nothing to come: the wait returned at once and
    // this was set (a status window can take it for the user's cancel).
    bool stalled = false;
    // More waits than this mean the engine waits in a loop that never ends:
    // the wait throws.
    uint64_t max_waits = 10'000'000;

    // The far end closes the connection once the script has run out and
    // nothing is on the way (close_at_end), or when a peer says so
    // (far_closed): closed() holds from then on.
    bool close_at_end = false;
    bool far_closed = false;
    bool closed() override {
        return far_closed || (close_at_end && step >= script.size() && coming_.empty());
    }

    void wait(uint64_t deadline_ms) override;
    uint64_t now_ms() override;
    uint32_t ticks() override;

protected:
    uint64_t now_us() override;
    void deliver_queued(const std::string& bytes, uint64_t after_ms);
    void take_in(size_t room) override;
    int transmit(const uint8_t* buf, int len) override;

private:
    std::multimap<uint64_t, std::string> coming_;  // by arrival time
};

}  // namespace rig
