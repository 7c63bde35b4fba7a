// What the main loop shows of the line's state: the status area and the
// row-0 line settings when the host hangs up or carrier drops, a typed key
// on a closed line, and the reconnect key.
#pragma once

#include "serial/com.h"

// What the watch last showed.
struct LineWatch {
    LineState shown = LineState::Open;
    bool typing_told = false;  // "No connection" said since the last change
};

// Each main-loop pass: a change of state is shown ("Disconnected" or
// "Carrier lost" in the status area, "offline" in the line settings; the
// status area cleared when the line is back).
void line_watch_pass();
// A key typed for the host: true when the line is closed and the key must
// not go out. The first such key beeps and says "No connection"; the next
// ones are dropped quietly until the state changes.
bool line_refuses_typing();
// Alt-R: opens the same port again with the live settings (a closed
// connection is made anew); "Invalid COM port" when that fails.
void line_reconnect();
