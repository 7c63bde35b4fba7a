// The program's commands by name: one identifier for each item of the menu
// tree, and for each protocol's Send File and Receive File items. Check
// marks, tests and (to come) scripts name a command by it; no code counts
// item positions.
#pragma once

#include "ui/menu.h"
#include "xfer/protocols.h"

enum class Cmd {
    // The diamond.
    About, Help,
    // File.
    SendFile, ReceiveFile, CaptureText, PrintFile, TogglePrinter, DosShell, Quit,
    // Edit.
    Editor, EditorOldFile, EditorNewFile, EditorLineBuffer, LineBuffer, ClearScreen,
    // Setup.
    LineSettings, ModemSetup, TerminalOptions, ZmodemAutostart, HostModeSetup, Color, Hardware, Services,
    NetworkNumbers, AccountInformation, MacroKeys, MacroKeysSet1, MacroKeysSet2,
    // Connect.
    Dial, Hangup, SendBreak, Answer, PhoneList, ChatMode, HostMode, RunScript, Compuserve,
    DowJones, Genie,
    Count,
    None = -1,  // a title or a separator
};

// The command of a named item as the menu mechanism keeps it.
constexpr MenuCommand command(Cmd c) { return static_cast<MenuCommand>(c); }

// A protocol's Send File and Receive File items, numbered after the named
// commands (two a protocol).
constexpr MenuCommand send_command(XferProtocolId p) {
    return command(Cmd::Count) + 2 * static_cast<int>(p);
}
constexpr MenuCommand receive_command(XferProtocolId p) { return send_command(p) + 1; }
