// Zmodem's row of the protocol table: the entry points, and the receive a
// host's Zmodem start begins in terminal mode (its first bytes given).
#pragma once

#include <string>

#include "xfer/protocols.h"

XferResult xfer_zmodem_send(const XferProtocol& p, const XferRequest& r);
XferResult xfer_zmodem_receive(const XferProtocol& p, const XferRequest& r);
XferResult xfer_zmodem_receive_started(const XferProtocol& p, const XferRequest& r,
                                       const std::string& already);
