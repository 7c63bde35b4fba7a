// Line Settings, Modem Setup, IRQ Setup and the first-run Modem Port
// Initialization dialogs. Each edits the live settings; " Save " also
// writes them to the setup record and the setup file.
//
// Called by start-up:
//   void cfg_modem_port_init();   // first run, after the terminal window opens
// Menu commands:
//   void cfg_line_settings();
//   void cfg_modem_setup();
#pragma once

#include "ui/dlg.h"

void cfg_line_settings();
void cfg_modem_setup();
// Changes only the candidate interrupt line (0 automatic, 2..7).
void cfg_irq_setup(int* candidate_irq);
void cfg_modem_port_init();
// Copies the four strings into the live copies and the Modem Setup fields and
// selects the port's item (1..4).
void cfg_apply_modem(const char* init, const char* dial_prefix, const char* hangup,
                     const char* answer, int port);

// Builds the long-lived dialogs (menu_build runs it).
void cfg_build();
// Takes positions and modem fields from the live settings after the setup
// record was applied.
void cfg_apply_setup();

// After a failed com_open: the "Invalid COM port" box with the port, the
// device or host and the reason under it, then kNoLineOpen in the status
// area, so row 0 shows that no line is open.
void cfg_port_error();
inline constexpr const char* kNoLineOpen = "No line open";

// A character format is valid unless it has 8 data bits with parity.
bool cfg_line_format_valid(int data_bits, char parity);

// The dialogs, for tests.
dlg_dialog* cfg_line_dialog();
dlg_dialog* cfg_modem_dialog();
