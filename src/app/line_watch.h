// What the main loop shows of the line's state: the status area and the
// row-0 line settings when the host hangs up or carrier drops, a typed key
// on a closed line, the reconnect key, and the wait for a device that went
// away (or was missing at start with --wait) to come back.
#pragma once

#include "serial/com.h"
#include "serial/replug_watch.h"

// What the watch last showed.
struct LineWatch {
    LineState shown = LineState::Open;
    bool typing_told = false;  // "No connection" said since the last change
    // --wait: the live port's device was missing at start; it opens when it
    // appears.
    bool wait_for_device = false;
    // Watches the live port's device path while it is away.
    serial::ReplugWatch replug;
    // Row 0 shows the modem lines in place of the line settings (Shift-F1).
    bool modem_lines_shown = false;
};

// Each main-loop pass: a change of state is shown ("Disconnected" or
// "Carrier lost" in the status area, "offline" in the line settings; the
// status area cleared when the line is back). While the live port's device
// path is away (its line closed, COMn.reconnect on; or missing at start
// with --wait) the path is watched, and when a device appears there it is
// opened with the live settings: "Reconnected" in the status area. What
// appears there that is no device, or another kind of device than the one
// that went, is not opened ("Wrong device").
void line_watch_pass();
// Start-up with --wait: the live port's device path is missing; the loop
// opens it when it appears ("Waiting" in the status area until then).
// False when the live port is no device path or something is there (it
// failed for another reason: the usual error box).
bool line_wait_for_device();
// A key typed for the host: true when the line is closed and the key must
// not go out. The first such key beeps and says "No connection"; the next
// ones are dropped quietly until the state changes.
bool line_refuses_typing();
// Alt-R: opens the same port again with the live settings (a closed
// connection is made anew); "Invalid COM port" when that fails.
void line_reconnect();
