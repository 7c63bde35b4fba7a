// Small helpers for tests that talk over real lines: a wait that polls a
// condition through the program's idle wait, and a loopback listener.
#pragma once

#include <functional>

namespace rig {

// Polls ok every step_ms (idling between) until it holds or ms have
// passed; false on the time-out.
bool wait_for(const std::function<bool()>& ok, int ms, int step_ms = 5);

// A socket listening on 127.0.0.1 at a free port (*port); rcvbuf > 0 sets
// its receive buffer (and so the window its accepted connections offer);
// backlog is listen's queue of connections not yet accepted.
int listen_loopback(int* port, int rcvbuf = 0, int backlog = 2);

}  // namespace rig
