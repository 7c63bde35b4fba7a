// The Send File and Receive File menu items of the Xmodem family and ASCII:
// the file dialog, then the entry point.
#include <string>

#include "settings/dirs.h"
#include "ui/fsel.h"
#include "xfer/xfer_front.h"
#include "xfer/xfer_front_menu.h"

namespace {

// Each menu item asks for its file, directory or list in a dialog and, unless that yields nothing,
// runs the transfer before returning. The Xmodem and Ymodem items also ask for the result box. The
// helpers pass on the variant number of the entry point they call, and send and receive number
// theirs differently.
const char kTopic[] = "Send/Receive File";

void send_xmodem_variant(int variant) {
    std::string name;
    if (fsel_file(kFselOldFile, name, " Xmodem Send ", kTopic))
        xfer_xmodem_send(variant, name.c_str(), 1);
}

void recv_xmodem_variant(int variant) {
    std::string name;
    if (fsel_file(kFselNewFile, name, " Xmodem Receive ", kTopic))
        xfer_xmodem_receive(variant, name.c_str(), 1);
}

void recv_ymodem_variant(int variant) {
    // The dialog's string is ignored; the directory is read from the settings after the dialog
    // returns.
    std::string unused;
    if (fsel_file(kFselPath, unused, " Ymodem Receive ", kTopic))
        xfer_ymodem_receive(variant, dirs().work_dir.c_str(), 1);
}

}  // namespace

void xfer_menu_send_ascii() {
    std::string name;
    if (fsel_file(kFselOldFile, name, " ASCII Send ", kTopic)) xfer_ascii_send(name.c_str());
}

void xfer_menu_recv_ascii() {
    std::string name;
    if (fsel_file(kFselNewFile, name, " ASCII Receive ", kTopic)) xfer_ascii_receive(name.c_str());
}

void xfer_menu_send_xmodem() { send_xmodem_variant(0); }
void xfer_menu_send_xmodem_1k() { send_xmodem_variant(1); }
// For receiving, 1 is the checksum and 0 is CRC, whereas for sending 1 means 1K blocks.
void xfer_menu_recv_xmodem() { recv_xmodem_variant(1); }
void xfer_menu_recv_xmodem_crc() { recv_xmodem_variant(0); }
void xfer_menu_recv_xmodem_1k() { recv_xmodem_variant(2); }

void xfer_menu_send_ymodem() {
    xfer_file_entry* list = fsel_files(kFselOldFile, " Ymodem Send ", kTopic);
    // Null leaves nothing to send or free; otherwise the list must stay allocated until the send
    // returns.
    if (!list) return;
    xfer_ymodem_send(list, 1);
    fsel_free_files(list);
}

void xfer_menu_recv_ymodem() { recv_ymodem_variant(0); }
void xfer_menu_recv_ymodem_g() { recv_ymodem_variant(1); }
