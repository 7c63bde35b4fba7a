#include "rig/script_line.h"

#include <algorithm>
#include <stdexcept>

#include "platform/clock.h"

namespace rig {

ScriptLine::ScriptLine() {
    incoming = false;
    if (!platform::clock_is_virtual()) platform::clock_use_virtual();
}

uint64_t ScriptLine::now_us() { return platform::millis() * 1000; }

uint64_t ScriptLine::now_ms() { return platform::millis(); }

uint32_t ScriptLine::ticks() { return platform::bios_ticks(); }

void ScriptLine::start() { transmit(nullptr, 0); }

int ScriptLine::transmit(const uint8_t* buf, int len) {
    if (len > 0) {
        if (keep_sent) sent.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
        if (step < script.size())
            unmatched.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
    }
    while (step < script.size() && mismatch.empty()) {
        const Step& st = script[step];
        if (unmatched.size() < st.expect.size()) {
            if (st.expect.compare(0, unmatched.size(), unmatched) != 0)
                mismatch = "step " + std::to_string(step);
            break;
        }
        if (unmatched.compare(0, st.expect.size(), st.expect) != 0) {
            mismatch = "step " + std::to_string(step);
            break;
        }
        unmatched.erase(0, st.expect.size());
        if (!st.reply.empty()) deliver(st.reply, st.delay_ms);
        ++step;
    }
    return len;
}

// Bytes due now go behind what is due already; later ones wait their time.
void ScriptLine::deliver_queued(const std::string& bytes, uint64_t after_ms) {
    if (after_ms == 0) {
        pull();
        const bool earlier_coming = !coming_.empty() && coming_.begin()->first <= now_ms();
        if (!earlier_coming && room() >= bytes.size()) {
            take(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            return;
        }
    }
    deliver_at(now_ms() + after_ms, bytes);
}

void ScriptLine::deliver_at(uint64_t at_ms, const std::string& bytes) {
    coming_.emplace(at_ms, bytes);
    incoming = true;
}

bool ScriptLine::drained() {
    pull();
    return unread() == 0 && coming_.empty();
}

void ScriptLine::take_in(size_t room) {
    const uint64_t now = now_ms();
    while (room > 0 && !coming_.empty() && coming_.begin()->first <= now) {
        auto it = coming_.begin();
        const size_t n = std::min(room, it->second.size());
        take(reinterpret_cast<const uint8_t*>(it->second.data()), n);
        room -= n;
        if (n == it->second.size()) coming_.erase(it);
        else it->second.erase(0, n);
    }
    incoming = !coming_.empty();
}

void ScriptLine::wait(uint64_t deadline_ms) {
    if (++waits > max_waits) throw std::runtime_error("the engine keeps waiting");
    pull();
    if (fresh() > 0) return;  // bytes the engine has not seen yet
    uint64_t target = std::min(deadline_ms, alarm_ms);
    if (!coming_.empty()) target = std::min(target, coming_.begin()->first);
    if (target == UINT64_MAX) {
        stalled = true;  // nothing will ever come
        return;
    }
    const uint64_t now = now_ms();
    if (target > now) platform::clock_advance(target - now);
    if (alarm_ms <= now_ms()) {
        alarm_ms = UINT64_MAX;
        if (on_alarm) on_alarm();
    }
    pull();
}

}  // namespace rig
