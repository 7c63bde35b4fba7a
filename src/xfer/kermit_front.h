// The Kermit and SuperKermit entry points and their menu items.
#pragma once

#include "xfer/protocols.h"

// Sends the request's files, or the one name it gives, which may hold "*"
// and "?".
XferResult xfer_kermit_send(const XferProtocol& p, const XferRequest& r);
// Receives a batch into the request's directory (the current one when it
// names none).
XferResult xfer_kermit_receive(const XferProtocol& p, const XferRequest& r);

// Send File > Kermit / SuperKermit and Receive File > Kermit / SuperKermit.
void kermit_menu_send();
void kermit_menu_receive();
