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
    std::string unmatched;  // what the engine wrote since the last matched step
    std::string mismatch;   // the first divergence from the script ("step N")
    // Fires the steps that expect nothing (the far end speaks first).
    void start();

    // Bytes that arrive after_ms from now, or at a time of the clock; at
    // the same time they come in the order given.
    void deliver(const std::string& bytes, uint64_t after_ms = 0);
    void deliver_at(uint64_t at_ms, const std::string& bytes);
    // Chunks still on the way.
    size_t on_the_way() const { return coming_.size(); }
    // Nothing on the way or waiting to be read.
    bool drained();

    // The far end's one alarm: fn runs once the clock reaches at_ms while
    // the engine waits (a later call replaces it).
    void alarm_at(uint64_t at_ms, std::function<void()> fn);
    void alarm_off();

    std::string sent;  // everything the engine wrote
    uint64_t waits = 0;
    // A wait for ever with nothing to come: the wait returned at once and
    // this was set (a status window can take it for the user's cancel).
    bool stalled = false;
    // More waits than this mean the engine waits in a loop that never ends:
    // the wait throws.
    uint64_t max_waits = 10'000'000;

    void wait(uint64_t deadline_ms) override;
    uint32_t ticks() override;

protected:
    uint64_t now_us() override;
    void take_in(size_t room) override;
    int transmit(const uint8_t* buf, int len) override;

private:
    std::multimap<uint64_t, std::string> coming_;  // by arrival time
    uint64_t alarm_at_ = UINT64_MAX;
    std::function<void()> alarm_;
};

}  // namespace rig
