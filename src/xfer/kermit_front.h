// The Kermit and SuperKermit entry points and their menu items.
#pragma once

// Sends every file matching name ("*" and "?" allowed).
void xfer_kermit_send(const char* name);
// Receives a batch into the current directory.
void xfer_kermit_receive();

// Send File > Kermit / SuperKermit and Receive File > Kermit / SuperKermit.
void kermit_menu_send();
void kermit_menu_receive();
