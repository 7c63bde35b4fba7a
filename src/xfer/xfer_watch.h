// A watcher of the transfer status window: what an unattended run (the
// shell's --send and --receive, a headless script) learns of a transfer
// while it runs, the window or not: that it began and ended, and every
// value the engines show (a file's name and size, the bytes moved, the
// status), the Kermit engine's rows among them.
#pragma once

#include "xfer/xfer_values.h"

struct XferWatch {
    virtual ~XferWatch() = default;
    virtual void opened(XferDirection) {}
    virtual void closed() {}
    virtual void file_name(const char*) {}
    virtual void file_size(long) {}
    virtual void bytes(long) {}
    virtual void status(const char*) {}
};

// null: none.
void xfer_set_watch(XferWatch* watch);
XferWatch* xfer_watch();
