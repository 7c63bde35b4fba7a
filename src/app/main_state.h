// The main loop's flags from the command line and start-up.
#pragma once

struct MainState {
    bool start_host = false;  // "/m"
    bool start_chat = false;  // "/t"
    bool show_about = true;   // cleared by "/s"
};
MainState& main_state();
