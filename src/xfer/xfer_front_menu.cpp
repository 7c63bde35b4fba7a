// The Send File and Receive File menu items of the Xmodem family and ASCII:
// the file dialog, then the row's entry point.
#include <string>

#include "settings/dirs.h"
#include "ui/fsel.h"
#include "xfer/protocols.h"
#include "xfer/xfer_front_menu.h"

namespace {

const char kTopic[] = "Send/Receive File";

// One file of the work directory, an existing one to send or a new one to
// receive into.
void one_file(XferProtocolId id, XferDirection direction, const char* title) {
    const bool send = direction == XferDirection::Send;
    XferRequest r;
    if (!fsel_file(send ? kFselOldFile : kFselNewFile, r.file_name, title, kTopic)) return;
    const XferProtocol& p = xfer_protocol(id);
    if (send) xfer_send(p, r);
    else xfer_receive(p, r);
}

// A batch arrives in the directory the dialog chose.
void into_dir(XferProtocolId id, const char* title) {
    std::string unused;
    if (!fsel_file(kFselPath, unused, title, kTopic)) return;
    xfer_receive(xfer_protocol(id), XferRequest::directory(dirs().work_dir));
}

}  // namespace

void xfer_menu_send_ascii() { one_file(XferProtocolId::Ascii, XferDirection::Send, " ASCII Send "); }
void xfer_menu_recv_ascii() { one_file(XferProtocolId::Ascii, XferDirection::Receive, " ASCII Receive "); }

void xfer_menu_send_xmodem() { one_file(XferProtocolId::Xmodem, XferDirection::Send, " Xmodem Send "); }
void xfer_menu_send_xmodem_1k() {
    one_file(XferProtocolId::Xmodem1k, XferDirection::Send, " Xmodem Send ");
}
void xfer_menu_recv_xmodem() { one_file(XferProtocolId::Xmodem, XferDirection::Receive, " Xmodem Receive "); }
void xfer_menu_recv_xmodem_crc() {
    one_file(XferProtocolId::XmodemCrc, XferDirection::Receive, " Xmodem Receive ");
}
void xfer_menu_recv_xmodem_1k() {
    one_file(XferProtocolId::Xmodem1k, XferDirection::Receive, " Xmodem Receive ");
}

void xfer_menu_send_ymodem() {
    xfer_file_entry* list = fsel_files(kFselOldFile, " Ymodem Send ", kTopic);
    if (!list) return;
    xfer_send(xfer_protocol(XferProtocolId::Ymodem), XferRequest::list(list));
    fsel_free_files(list);
}

void xfer_menu_recv_ymodem() { into_dir(XferProtocolId::Ymodem, " Ymodem Receive "); }
void xfer_menu_recv_ymodem_g() { into_dir(XferProtocolId::YmodemG, " Ymodem Receive "); }
