// What host mode waits for: a byte from the caller or a key of the
// operator, whichever comes first, and whether the caller is still there.
#pragma once

#include <cstdint>

#include "platform/keys.h"

struct HostEvent {
    enum Kind : uint8_t { None, Caller, Key } kind = None;
    uint8_t byte = 0;      // Caller: the byte
    platform::Key key{};   // Key: the operator's key
};

// The next event, waiting until deadline_ms (platform::millis()); None
// when the deadline passed or (watch_line) the caller's line dropped.
HostEvent host_next_event(uint64_t deadline_ms, bool watch_line = true);
// The caller's line has dropped (carrier gone, or the connection closed).
bool host_line_down();
// Alt with a letter, as the operator presses it.
bool host_is_alt(const platform::Key& k, char letter);
