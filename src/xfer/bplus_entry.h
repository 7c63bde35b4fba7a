// The Compuserve B+ entry points and menu items. The host decides what is
// sent either way; the direction only titles the status window.
#pragma once

#include "xfer/protocols.h"

// Runs the engine on the program's line with the files of the request's
// directory.
XferResult xfer_bplus_send(const XferProtocol& p, const XferRequest& r);
XferResult xfer_bplus_receive(const XferProtocol& p, const XferRequest& r);

// The "Compuserve B+" items of the Send File and Receive File menus: the
// line goes to 8-N-1 while the transfer directory is asked for.
void bplus_menu_send();
void bplus_menu_receive();
