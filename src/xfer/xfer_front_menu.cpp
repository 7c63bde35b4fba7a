// The usual Send File and Receive File items: the file dialog, then the
// row's entry point.
#include "xfer/xfer_front_menu.h"

#include <string>

#include "settings/dirs.h"
#include "ui/fsel.h"

namespace {

// Each menu item asks for its file, directory or list in a dialog and, unless that yields nothing,
// runs the transfer before returning. The Xmodem and Ymodem items also ask for the result box. The
// helpers pass on the variant number of the entry point they call, and send and receive number
// theirs differently.
const char kTopic[] = "Send/Receive File";

}  // namespace

void xfer_menu_send(const XferProtocol& p) {
    if (p.batch == XferBatch::Batch) {
        xfer_file_entry* list = fsel_files(kFselOldFile, p.send_title, kTopic);
        if (!list) return;
        xfer_send(p, XferRequest::list(list));
        fsel_free_files(list);
        return;
    }
    std::string name;
    if (fsel_file(kFselOldFile, name, p.send_title, kTopic)) xfer_send(p, XferRequest::file(name));
}

void xfer_menu_receive(const XferProtocol& p) {
    std::string name;
    if (p.batch == XferBatch::Batch) {
        // The files arrive in the directory the dialog chose.
        if (fsel_file(kFselPath, name, p.receive_title, kTopic))
            xfer_receive(p, XferRequest::directory(dirs().work_dir));
        return;
    }
    if (fsel_file(kFselNewFile, name, p.receive_title, kTopic))
        xfer_receive(p, XferRequest::file(name));
}
