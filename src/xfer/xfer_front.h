// The transfer front end: the entry points the protocol table holds, the
// status window the engines report to, line conditioning.
#pragma once

#include "xfer/protocols.h"
#include "xfer/xfer_env.h"
#include "xfer/xfer_values.h"

struct wn_window;
struct dlg_dialog;

// The program's line (the serial port), the status window of the running
// transfer (as the engines see it), and the live RTS/CTS choice.
XferLine& xfer_line();
XferStatus& xfer_status();
bool xfer_rts_cts();

// Status window, titled for the direction; kermit_buttons gives the
// " Cancel File " / " Cancel " pair instead of the single " Cancel ".
wn_window* xfer_status_open(XferDirection direction, bool kermit_buttons = false);
void xfer_status_close();
void xfer_show_protocol(const char* text);
void xfer_show_file_name(const char* text);
void xfer_show_file_size(long n);
void xfer_show_bytes(long n);
void xfer_show_status(const char* text);
// Writes text at the value column of a status window row as it stands,
// without blanking the field first (the Kermit engine pads its own values).
void xfer_put_value(int row, const char* text);
// The status window's buttons: " Cancel " alone, or the Kermit engine's
// " Cancel File " and " Cancel ".
inline constexpr int kXferCancel = 0;
inline constexpr int kXferKermitCancelFile = 0, kXferKermitCancel = 1;
// Nonzero when the user asked to stop: Esc, or the first button activated.
int xfer_cancel_requested();
// The same poll with the dialog's own result: kDlgEsc, a button index, or
// kDlgIdle / kDlgKey (for the Kermit engine's two buttons).
int xfer_cancel_poll();
// " Done " box: "Transfer complete" for a complete transfer, else what the
// running transfer told of its end (xfer_end_lines); chirps, Ok.
void xfer_show_result(XferResult result);
// Whether the running transfer's end names a reason or a kept file.
bool xfer_ended_short();
// The " Done " box after a transfer, when its row's rule and the request
// ask for one.
void xfer_report(const XferProtocol& p, const XferRequest& r, XferResult result);

// Conditions the line as a protocol's row says, for a transfer in the
// given direction; xfer_restore_line puts the user's settings back.
void xfer_condition_line(XferLineUse use, XferDirection direction);
void xfer_restore_line();

// Entry points (each row of the table holds its pair).
XferResult xfer_ascii_send(const XferProtocol& p, const XferRequest& r);
XferResult xfer_ascii_receive(const XferProtocol& p, const XferRequest& r);
// Xmodem, Xmodem CRC, Xmodem 1K, Ymodem and Ymodem-G: the row says which.
XferResult xfer_xmodem_send(const XferProtocol& p, const XferRequest& r);
XferResult xfer_xmodem_receive(const XferProtocol& p, const XferRequest& r);
