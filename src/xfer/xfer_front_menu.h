// Menu procedures of the transfer items owned by the front end (Xmodem
// CRC on the send side is the same command as Xmodem: the receiver chooses).
#pragma once

void xfer_menu_send_ascii();
void xfer_menu_recv_ascii();
void xfer_menu_send_xmodem();
void xfer_menu_send_xmodem_1k();
void xfer_menu_recv_xmodem();
void xfer_menu_recv_xmodem_crc();
void xfer_menu_recv_xmodem_1k();
void xfer_menu_send_ymodem();  // Ymodem and Ymodem-G: the receiver chooses
void xfer_menu_recv_ymodem();
void xfer_menu_recv_ymodem_g();
