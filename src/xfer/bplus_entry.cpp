// The Compuserve B+ menu entry: line conditioning, the transfer directory,
// the status window, and the engine over the program's own line.
#include "settings/dirs.h"
#include "term/scr.h"
#include "term/term_io.h"
#include "ui/fsel.h"
#include "xfer/bplus.h"
#include "xfer/bplus_dir_files.h"
#include "xfer/context.h"
#include "xfer/xfer_front.h"

void xfer_bplus(int direction) {
    xfer_force_8n1();
    std::string unused;
    if (fsel_file(kFselPath, unused, " Compuserve B+ ", "Send/Receive File") == kFselChosen) {
        scr_putc('\r');
        scr_putc('\n');
        xfer_status_open(direction == 2 ? XferDirection::Send : XferDirection::Receive);
        // Only files of the chosen directory are read or written, whatever
        // names the host sends.
        BplusDirFiles files(xfer_disk_files(), dirs().work_dir);
        Bplus s(xfer_line(), xfer_status(), files);
        s.char_timeout_ms = 15000;
        // An ENQ the terminal took just before the command is answered
        // once; the run's own bytes never pass the terminal.
        BplusEnd end = bplus_run(s, term_take_last_rx() == kBpEnq);
        // A failed exchange says what it left and why; a cancel always shows.
        const XferEnd& told = xfer::context().window_status.end;
        if (end == kBpEndCancelled || told.reason != XferReason::None || !told.kept_name.empty())
            xfer_show_result(XferResult::Failed);
        xfer_status_close();
    }
    xfer_restore_line();
}
