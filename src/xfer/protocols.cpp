// The protocol table.
#include "xfer/protocols.h"

#include <strings.h>

#include <array>

#include "xfer/bplus_entry.h"
#include "xfer/kermit_front.h"
#include "xfer/xfer_front.h"
#include "xfer/xfer_front_menu.h"

namespace {

using Id = XferProtocolId;
using Batch = XferBatch;
using Line = XferLineUse;
using Done = XferDoneBox;

// Each row: id, name, menu text, hot letter, group, Send and Receive items,
// the status window's name, send and receive entry points, batch, line
// settings, Done box. Kermit and SuperKermit are one command (the windows
// setting decides); Xmodem CRC sends like Xmodem and Ymodem-G like Ymodem:
// the receiver chooses.
constexpr std::array kProtocols{
    XferProtocol{Id::Ascii, "ASCII", "ASCII", 0, 0, xfer_menu_send_ascii, xfer_menu_recv_ascii,
                 "ASCII", xfer_ascii_send, xfer_ascii_receive, Batch::Single, Line::AsSet, Done::Never},
    XferProtocol{Id::Kermit, "Kermit", "Kermit", 0, 1, kermit_menu_send, kermit_menu_receive,
                 "Kermit", xfer_kermit_send, xfer_kermit_receive, Batch::Batch, Line::NoXonXoff,
                 Done::WhenShort},
    XferProtocol{Id::SuperKermit, "SuperKermit", "SuperKermit", 0, 1, kermit_menu_send,
                 kermit_menu_receive, "Super Kermit", xfer_kermit_send, xfer_kermit_receive,
                 Batch::Batch, Line::NoXonXoff, Done::WhenShort},
    XferProtocol{Id::Xmodem, "Xmodem", "Xmodem", 0, 2, xfer_menu_send_xmodem, xfer_menu_recv_xmodem,
                 "Xmodem", xfer_xmodem_send, xfer_xmodem_receive, Batch::Single, Line::EightN1,
                 Done::Always},
    XferProtocol{Id::XmodemCrc, "Xmodem CRC", "Xmodem CRC", 7, 2, xfer_menu_send_xmodem,
                 xfer_menu_recv_xmodem_crc, "Xmodem CRC", xfer_xmodem_send, xfer_xmodem_receive,
                 Batch::Single, Line::EightN1, Done::Always},
    XferProtocol{Id::Xmodem1k, "Xmodem 1K", "Xmodem 1K", 7, 2, xfer_menu_send_xmodem_1k,
                 xfer_menu_recv_xmodem_1k, "Xmodem 1K", xfer_xmodem_send, xfer_xmodem_receive,
                 Batch::Single, Line::EightN1, Done::Always},
    XferProtocol{Id::Ymodem, "Ymodem", "Ymodem", 0, 3, xfer_menu_send_ymodem, xfer_menu_recv_ymodem,
                 "Ymodem", xfer_xmodem_send, xfer_xmodem_receive, Batch::Batch, Line::EightN1,
                 Done::Always},
    XferProtocol{Id::YmodemG, "Ymodem-G", "Ymodem-G", 7, 3, xfer_menu_send_ymodem,
                 xfer_menu_recv_ymodem_g, "Ymodem-G", xfer_xmodem_send, xfer_xmodem_receive,
                 Batch::Batch, Line::EightN1, Done::Always},
    XferProtocol{Id::Bplus, "Compuserve B+", "Compuserve B+", 11, 4, bplus_menu_send,
                 bplus_menu_receive, "Compuserve B+", xfer_bplus_send, xfer_bplus_receive,
                 Batch::HostDriven, Line::EightN1, Done::WhenShortOrCancelled},
};

}  // namespace

std::span<const XferProtocol> xfer_protocols() { return kProtocols; }

const XferProtocol* xfer_protocol_named(std::string_view name) {
    for (const XferProtocol& p : kProtocols)
        if (name.size() == std::string_view(p.name).size() &&
            strncasecmp(p.name, name.data(), name.size()) == 0)
            return &p;
    return nullptr;
}

const XferProtocol& xfer_protocol(XferProtocolId id) {
    for (const XferProtocol& p : kProtocols)
        if (p.id == id) return p;
    return kProtocols[0];
}
