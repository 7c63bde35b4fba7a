// Zmodem auto-start in terminal mode: the receive pass spots a host's
// ZRQINIT ("**", ZDLE, "B00") at the ZDLE, a control byte (so plain text
// runs never look), and keeps it and what follows in its block; the main
// loop then asks (or not, as zmodem_autostart says) and receives into the
// download directory, the kept bytes first.
#pragma once

#include <cstdint>

// At a ZDLE (0x18) taken by the byte-wise pass after a "*": true when a
// ZRQINIT starts there and the setting wants it seen; the rest of the block
// is then taken and kept, and the pass ends.
bool zmodem_start_seen(uint8_t last_rx);
// Runs a start the pass kept: the question, then the receive (or the
// cancel sequence when the user says no).
void zmodem_start_pass();
