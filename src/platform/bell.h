// The speaker: the terminal bell, once or as a short alert.
#pragma once

void beep();
// A few bells with a short pause between them (waits through idle_until).
void alert_chirps();
