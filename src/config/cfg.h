// The configuration dialogs: Line Settings, Modem Setup, IRQ Setup, the
// first-run Modem Port Initialization, Terminal Options, VT100/102 Setup,
// Color Setup and Hardware Setup. Each edits the live settings; " Save "
// also writes them to the setup record and the setup file.
//
// Called by start-up:
//   void cfg_modem_port_init();

// The first run's question after the port's: what is on the line. Each
// answer sets the live values and the record (saved) and the port's
// emulation in korvex.conf (COMn.emulation; its character set stays auto,
// which gives UTF-8 in VT102 and CP437 in ANSI); all can be changed later in
// Terminal Options.
// - LinuxHost: VT102, UTF-8, Line wrap and Wraparound on, Backspace sends
//   DEL, no Ctrl-Z after an ASCII send (a Linux or Unix host, a device
//   console);
// - Bbs: ANSI-BBS, CP437;
// - PlainText: TTY, the setup's defaults.
enum class LineUse { LinuxHost, Bbs, PlainText };
LineUse cfg_ask_line_use();
void cfg_apply_line_use(LineUse kind);   // first run, after the terminal window opens
// Menu commands:
//   void cfg_line_settings();
//   void cfg_modem_setup();
//   void cfg_terminal_options();
//   void cfg_colors();
//   void cfg_hardware();
#pragma once

#include <cstdint>

#include "term/vt.h"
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

void cfg_terminal_options();
// Run from Terminal Options' " Edit " with VT100 or VT102 chosen.
void cfg_vt100_setup();
void cfg_colors();
void cfg_hardware();
// Sets the live VT values and the VT100/102 Setup controls from them.
void cfg_apply_vt(const VtSettings& s, const char* answerback);
// The Color Setup candidates and lists from the live colours.
void cfg_apply_colors();
// Tab stops as typed: words split at blanks and commas, at most ten read
// (the rest ignored), each a number above the one before (the first above
// 1) and at most 80; a word that is not a number fails. On success the
// stops (the slots after them 0, either pointer may be null) and their
// count.
bool cfg_parse_tab_stops(const char* text, int16_t* stops10, int* count);
// The screen drawn again in the live monitor type and colours: the
// attribute roles, the console's presentation, row 0, the terminal's
// underline rule.
void cfg_repaint();

// Builds the long-lived dialogs (menu_build runs it).
void cfg_build();
// Takes positions and modem fields from the live settings after the setup
// record was applied.
void cfg_apply_setup();

// After a failed com_open: the "Invalid COM port" box (on a tcp: or telnet:
// line "Cannot connect") with the port, the device or host and the reason
// under it, then kNoLineOpen in the status
// area, so row 0 shows that no line is open.
void cfg_port_error();
inline constexpr const char* kNoLineOpen = "No line open";

// A character format is valid unless it has 8 data bits with parity.
bool cfg_line_format_valid(int data_bits, char parity);

// The dialogs, for tests.
dlg_dialog* cfg_line_dialog();
dlg_dialog* cfg_modem_dialog();
dlg_dialog* cfg_terminal_dialog();
dlg_dialog* cfg_vt_dialog();
dlg_dialog* cfg_color_dialog();
