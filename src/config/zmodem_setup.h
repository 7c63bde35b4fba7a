// Setup > Zmodem Auto-Start: whether a host's Zmodem start asks, receives
// at once, or is left alone, written to korvex.conf (zmodem_autostart).
#pragma once

void cfg_zmodem_autostart();
