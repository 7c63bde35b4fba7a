// The transfer front end: the entry points the menus and host mode call,
// the status window the engines report to, line conditioning.
#pragma once

#include "xfer/xfer_env.h"

// The program's line (the serial port), the status window of the running
// transfer, and the live RTS/CTS choice.
XferLine& xfer_line();
XferStatus& xfer_status();
bool xfer_rts_cts();
