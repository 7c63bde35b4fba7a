// The protocol table.
#include "xfer/protocols.h"

#include <strings.h>

#include <array>

#include "xfer/bplus_entry.h"
#include "xfer/kermit_front.h"
#include "xfer/xfer_front.h"
#include "xfer/xfer_front_menu.h"
#include "xfer/zmodem_entry.h"

namespace {

using Id = XferProtocolId;
using Batch = XferBatch;
using Line = XferLineUse;
using Done = XferDoneBox;

// File dialog titles a family shares.
constexpr char kKermitSend[] = " SuperKermit/Kermit Send ";
// Both the Kermit and SuperKermit rows point at this pair, so a change of wording here shows in
// the dialogs of both. Their status window names stay apart, "Kermit" and "Super Kermit".
constexpr char kKermitReceive[] = " SuperKermit/Kermit Receive ";
// Shared by three rows: Xmodem, Xmodem CRC and Xmodem 1K. The dialog title doesn't tell which was
// picked; only the row's shown text does.
constexpr char kXmodemSend[] = " Xmodem Send ", kXmodemReceive[] = " Xmodem Receive ";
// Shared by Ymodem and Ymodem-G. Zmodem stands in the same menu group but keeps its titles in its
// own row, since no other row uses them.
constexpr char kYmodemSend[] = " Ymodem Send ", kYmodemReceive[] = " Ymodem Receive ";

// Each row: id, name, menu text, hot letter, group; the Send and Receive
// items and their dialog titles; the status window's name; the send and
// receive entry points; batch, line settings, Done box. Kermit and
// SuperKermit are one command (the windows setting decides); Xmodem CRC
// sends like Xmodem and Ymodem-G like Ymodem: the receiver chooses.
constexpr std::array kProtocols{
    XferProtocol{Id::Ascii, "ASCII", "ASCII", 0, 0,
                 xfer_menu_send_item<Id::Ascii>, xfer_menu_receive_item<Id::Ascii>,
                 " ASCII Send ", " ASCII Receive ", "ASCII",
                 xfer_ascii_send, xfer_ascii_receive, Batch::Single, Line::AsSet, Done::Never},
    XferProtocol{Id::Kermit, "Kermit", "Kermit", 0, 1,
                 kermit_menu_send, kermit_menu_receive,
                 kKermitSend, kKermitReceive, "Kermit",
                 xfer_kermit_send, xfer_kermit_receive, Batch::Batch, Line::NoXonXoff,
                 Done::Always},
    XferProtocol{Id::SuperKermit, "SuperKermit", "SuperKermit", 0, 1,
                 kermit_menu_send, kermit_menu_receive,
                 kKermitSend, kKermitReceive, "Super Kermit",
                 xfer_kermit_send, xfer_kermit_receive, Batch::Batch, Line::NoXonXoff,
                 Done::Always},
    XferProtocol{Id::Xmodem, "Xmodem", "Xmodem", 0, 2,
                 xfer_menu_send_item<Id::Xmodem>, xfer_menu_receive_item<Id::Xmodem>,
                 kXmodemSend, kXmodemReceive, "Xmodem",
                 xfer_xmodem_send, xfer_xmodem_receive, Batch::Single, Line::EightN1, Done::Always},
    XferProtocol{Id::XmodemCrc, "Xmodem CRC", "Xmodem CRC", 7, 2,
                 xfer_menu_send_item<Id::XmodemCrc>, xfer_menu_receive_item<Id::XmodemCrc>,
                 kXmodemSend, kXmodemReceive, "Xmodem CRC",
                 xfer_xmodem_send, xfer_xmodem_receive, Batch::Single, Line::EightN1, Done::Always},
    XferProtocol{Id::Xmodem1k, "Xmodem 1K", "Xmodem 1K", 7, 2,
                 xfer_menu_send_item<Id::Xmodem1k>, xfer_menu_receive_item<Id::Xmodem1k>,
                 kXmodemSend, kXmodemReceive, "Xmodem 1K",
                 xfer_xmodem_send, xfer_xmodem_receive, Batch::Single, Line::EightN1, Done::Always},
    XferProtocol{Id::Ymodem, "Ymodem", "Ymodem", 0, 3,
                 xfer_menu_send_item<Id::Ymodem>, xfer_menu_receive_item<Id::Ymodem>,
                 kYmodemSend, kYmodemReceive, "Ymodem",
                 xfer_xmodem_send, xfer_xmodem_receive, Batch::Batch, Line::EightN1, Done::Always},
    XferProtocol{Id::YmodemG, "Ymodem-G", "Ymodem-G", 7, 3,
                 xfer_menu_send_item<Id::YmodemG>, xfer_menu_receive_item<Id::YmodemG>,
                 kYmodemSend, kYmodemReceive, "Ymodem-G",
                 xfer_xmodem_send, xfer_xmodem_receive, Batch::Batch, Line::EightN1, Done::Always},
    XferProtocol{Id::Zmodem, "Zmodem", "Zmodem", 0, 3,
                 xfer_menu_send_item<Id::Zmodem>, xfer_menu_receive_item<Id::Zmodem>,
                 " Zmodem Send ", " Zmodem Receive ", "Zmodem",
                 xfer_zmodem_send, xfer_zmodem_receive, Batch::Batch, Line::EightN1, Done::Always},
    XferProtocol{Id::Bplus, "Compuserve B+", "Compuserve B+", 11, 4,
                 bplus_menu_send, bplus_menu_receive,
                 " Compuserve B+ ", " Compuserve B+ ", "Compuserve B+",
                 xfer_bplus_send, xfer_bplus_receive, Batch::HostDriven, Line::EightN1,
                 Done::WhenShortOrCancelled},
};

}  // namespace

// The span views the constant table itself, so it and pointers to its rows stay valid for the
// whole run. Row order is what callers see as menu order, and rows of one group must stay
// adjacent.
std::span<const XferProtocol> xfer_protocols() { return kProtocols; }

// Lengths are compared first: strncasecmp looks at name.size() characters only, so without that
// test "Kerm" would match Kermit and an empty name the first row. It also bounds the read, as a
// string_view need not end in a null. "zmodem" finds Zmodem; "Super Kermit", the status window's
// spelling, finds nothing, because the row's name has no space.
const XferProtocol* xfer_protocol_named(std::string_view name) {
    // By reference, because the address of the row is returned: a copy would be gone once the loop
    // ends.
    for (const XferProtocol& p : kProtocols)
        if (name.size() == std::string_view(p.name).size() &&
            strncasecmp(p.name, name.data(), name.size()) == 0)
            return &p;
    // No fallback row here, unlike the lookup by id: the caller must test for null before using
    // the result.
    return nullptr;
}

// Searches by id instead of indexing, because the enum and the table differ in order: Bplus is 8
// and Zmodem 9 in the enum, but row 8 is Zmodem and row 9 Compuserve B+.
const XferProtocol& xfer_protocol(XferProtocolId id) {
    for (const XferProtocol& p : kProtocols)
        if (p.id == id) return p;
    // Each enumerator has a row, so this serves only a value outside them. It yields ASCII because
    // that row stands first; putting another row first changes the fallback too.
    return kProtocols[0];
}
