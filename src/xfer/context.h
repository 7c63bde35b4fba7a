// The transfer layer's part of the program context: the engines' line,
// status window and files in the program, the mode variables, the Kermit
// protocol variables, the user's line settings saved during a transfer.
#pragma once

#include <cstdint>
#include <memory>

#include "config/context.h"
#include "xfer/kermit_proto.h"
#include "xfer/program_env.h"
#include "xfer/xfer_watch.h"
#include "xfer/xmodem.h"

struct wn_window;
struct dlg_dialog;

// What a transfer changed of the user's line settings, to put back: the
// character format (kept here while it runs at 8-N-1), the port reopened
// with Xon/Xoff off, the transmit time-out.
struct SavedLine {
    char parity = 'N';
    int data_bits = 8, stop_bits = 1;
    bool format = false;
    bool reopened = false;
    bool timeout = false;
};

// The open status window and its buttons.
struct StatusWindow {
    wn_window* win = nullptr;
    dlg_dialog* dlg = nullptr;
};

namespace xfer {

class Context : public config::Context {
public:
    ComLine line;
    WindowStatus window_status;
    std::unique_ptr<XferFiles> disk_files = make_disk_files();
    XmMode xm_mode;
    kermit::KermitParams kermit_params;
    SavedLine saved_line;
    StatusWindow status_window;
    XferWatch* watch = nullptr;  // xfer_set_watch
};

inline Context& context() { return static_cast<Context&>(platform::context()); }

}  // namespace xfer
