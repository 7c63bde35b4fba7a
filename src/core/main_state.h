// The main loop's flags, shared with the menu bar (which sets alt_latch and
// alt_consumed after a shortcut so the release of Alt does not open the bar).
#pragma once

#include <cstdint>

struct MainState {
    bool start_host = false;  // "/m"
    bool start_chat = false;  // "/t"
    bool show_about = true;   // cleared by "/s"
    bool alt_latch = false;   // Alt seen down and not yet released
    bool alt_consumed = false;
    bool menu_requested = false;
    bool mouse_menu = false;
    int menu_title = 1;       // title the bar opens on, 1 = File
    bool main_screen_up = false;
    uint8_t last_rx = 0;      // last byte the receive pass took
};
MainState& main_state();
