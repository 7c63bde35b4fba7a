// The transfer protocols, one row each: what the Send File and Receive File
// menus, the status window, the Done box, host mode and scripts know of a
// protocol. A new protocol is a row here plus its engine.
#pragma once

#include <span>
#include <string_view>

using XferMenuProc = void (*)();

enum class XferProtocolId { Ascii, Kermit, SuperKermit, Xmodem, XmodemCrc, Xmodem1k, Ymodem, YmodemG, Bplus };

struct XferProtocol {
    XferProtocolId id;
    const char* name;       // as the status window and scripts name it
    const char* menu_text;  // the Send File / Receive File item
    int hot_index;          // the item's hot letter
    int group;              // rows of one group stand together in the menus, a separator between groups
    XferMenuProc menu_send;     // the Send File item: asks for the file(s), runs the transfer
    XferMenuProc menu_receive;  // the Receive File item
};

// Every protocol, in menu order.
std::span<const XferProtocol> xfer_protocols();
// The row of a protocol by its name (case-free), null when there is none.
const XferProtocol* xfer_protocol_named(std::string_view name);
const XferProtocol& xfer_protocol(XferProtocolId id);
