// The protocol table.
#include "xfer/protocols.h"

#include <strings.h>

#include <array>

#include "xfer/bplus.h"
#include "xfer/kermit_front.h"
#include "xfer/xfer_front_menu.h"

namespace {

void send_bplus() { xfer_bplus(2); }
void receive_bplus() { xfer_bplus(1); }

// Xmodem CRC sends like Xmodem, and Ymodem-G like Ymodem: the receiver
// chooses.
constexpr std::array kProtocols{
    XferProtocol{XferProtocolId::Ascii, "ASCII", "ASCII", 0, 0, xfer_menu_send_ascii,
                 xfer_menu_recv_ascii},
    XferProtocol{XferProtocolId::Kermit, "Kermit", "Kermit", 0, 1, kermit_menu_send,
                 kermit_menu_receive},
    XferProtocol{XferProtocolId::SuperKermit, "SuperKermit", "SuperKermit", 0, 1, kermit_menu_send,
                 kermit_menu_receive},
    XferProtocol{XferProtocolId::Xmodem, "Xmodem", "Xmodem", 0, 2, xfer_menu_send_xmodem,
                 xfer_menu_recv_xmodem},
    XferProtocol{XferProtocolId::XmodemCrc, "Xmodem CRC", "Xmodem CRC", 7, 2, xfer_menu_send_xmodem,
                 xfer_menu_recv_xmodem_crc},
    XferProtocol{XferProtocolId::Xmodem1k, "Xmodem 1K", "Xmodem 1K", 7, 2, xfer_menu_send_xmodem_1k,
                 xfer_menu_recv_xmodem_1k},
    XferProtocol{XferProtocolId::Ymodem, "Ymodem", "Ymodem", 0, 3, xfer_menu_send_ymodem,
                 xfer_menu_recv_ymodem},
    XferProtocol{XferProtocolId::YmodemG, "Ymodem-G", "Ymodem-G", 7, 3, xfer_menu_send_ymodem,
                 xfer_menu_recv_ymodem_g},
    XferProtocol{XferProtocolId::Bplus, "Compuserve B+", "Compuserve B+", 11, 4, send_bplus,
                 receive_bplus},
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
