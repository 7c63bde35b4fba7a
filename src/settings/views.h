// Narrow views of the live settings for the modules that read a part of
// them: where a dialog is remembered, the display, the printer port, the
// line, the terminal switches. Only start-up and the dialogs that edit the settings see the whole
// record (settings/setup.h).
#pragma once

#include <cstdint>
#include <string>

#include "settings/emulation.h"

// Indexes into the remembered dialog positions.
enum DialogPos : int {
    kPosMessage = 0, kPosDriveNotReady, kPosPathSelect, kPosHelpIndex, kPosHelpText,
    kPosCancelBox, kPosLineSettings, kPosModemSetup, kPosTerminalOptions, kPosVtSetup,
    kPosNetworkNumbers, kPosAccountInfo, kPosMacroKeys, kPosDial, kPosPhoneList,
    kPosPhoneEntry, kPosCount
};

struct ScreenPos {
    int16_t row = 0;
    int16_t col = 0;
};
// Where a dialog opens (its remembered row and column).
ScreenPos remembered_pos(DialogPos which);

// The monitor type and the three window colours.
struct DisplayView {
    int monitor_type = 0;
    int fg = 0, bg = 0, hilite = 0;
};
DisplayView display_view();
int live_monitor_type();
// The live emulation.
Emulation live_emulation();

// The printer port (0..2) that printing and printer echo use.
int live_printer_port();

// The port and its line settings, as the port is opened with them.
struct LineView {
    int com_port = 1;
    char parity = 'N';
    int stop_bits = 1, data_bits = 8, baud_code = 192;
    int rts_cts = 0, xon_xoff = 0;
    int tx_timeout = 3;  // the live transmit time-out
    int irq = 0;
    Emulation emulation = Emulation::Tty;
};
LineView line_view();
// Changes the character format of the live settings (a transfer runs at
// 8-N-1 and puts the user's back afterwards).
void set_line_format(char parity, int data_bits, int stop_bits);

// The eight switches of Terminal Options. They are read by the terminal,
// the dialer and the scripts at the moment they matter; the scripts'
// LOCALECHO, XONXOFF and RTSCTS set them. The Xon/Xoff and RTS/CTS switches
// are the boxes' states: the port takes a flow control only when it is
// given one (LineView's rts_cts and xon_xoff, Enter on the box).
enum class TermSwitch : int {
    LocalEcho, CrToCrLf, XonXoff, LineWrap, RtsCts, DestructiveBs, RedialOnBusy, Autobaud
};
inline constexpr int kTermSwitchCount = 8;
bool term_switch(TermSwitch s);
void set_term_switch(TermSwitch s, bool on);
// The live " Backspace sends DEL " switch (korvex.conf's
// backspace_sends_del at start): the Backspace key sends DEL (127), as a
// Linux host's terminal settings expect, instead of BS (8).
bool backspace_sends_del();
void set_backspace_sends_del(bool on);

// What the dialer reads at the moment it matters: the modem strings and
// the Terminal Options switches " Redial on busy " and " Autobaud ".
struct DialView {
    std::string init_string, dial_prefix, hangup_string, answer_string;
    bool redial_on_busy = false, autobaud = false;
};
DialView dial_view();
// The live speed (baud rate / 100).
void set_line_speed(int baud_code);
// The live emulation; VT100 and VT102 also set the VT variant.
void set_live_emulation(Emulation emulation);
