// The Send File and Receive File items of a row that asks for its files in
// the usual way, with the row's dialog titles: an existing file to send or a
// new one to receive into (single), a list of files to send or the
// directory a batch arrives in (batch). The row's entry point then runs.
#pragma once

#include "xfer/protocols.h"

void xfer_menu_send(const XferProtocol& p);
void xfer_menu_receive(const XferProtocol& p);

// The same as menu procedures, one for each row that uses them.
template <XferProtocolId id>
void xfer_menu_send_item() {
    xfer_menu_send(xfer_protocol(id));
}
template <XferProtocolId id>
void xfer_menu_receive_item() {
    xfer_menu_receive(xfer_protocol(id));
}
