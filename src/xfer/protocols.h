// The transfer protocols, one row each: what the Send File and Receive File
// menus, the status window, the Done box, host mode and scripts know of a
// protocol. A new protocol is a row here plus its engine and entry points.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "xfer/xfer_env.h"
#include "xfer/xfer_values.h"

using XferMenuProc = void (*)();

enum class XferProtocolId { Ascii, Kermit, SuperKermit, Xmodem, XmodemCrc, Xmodem1k, Ymodem, YmodemG, Bplus, Zmodem };

// Which files a protocol moves, and so which fields of a request it reads.
enum class XferBatch : int8_t {
    Single,      // one named file either way (file_name)
    Batch,       // a send of a list (files, or file_name alone), a receive into a directory (dir)
    HostDriven,  // the host names the files it sends and asks for, in one directory (dir)
};

// What a protocol does to the line settings while it runs; the user's come
// back when it ends.
enum class XferLineUse : int8_t {
    EightN1,    // 8 data bits, no parity, 1 stop bit, no Xon/Xoff, 15-second transmit time-out
    NoXonXoff,  // the user's character format (the protocol prefixes eighth bits), no Xon/Xoff,
                // 15-second transmit time-out
    AsSet,      // the user's settings, and a 15-second transmit time-out while sending
};

// When the " Done " box follows a transfer.
enum class XferDoneBox : int8_t {
    Always,                // complete or not
    WhenShort,             // when the end names a reason or a kept file (else the window said so)
    WhenShortOrCancelled,  // that, or the user cancelled
    Never,
};

// What a transfer is asked to do; its row's batch says which fields it
// reads.
struct XferRequest {
    // Single: the file sent or received; Batch: one file (or pattern) to send.
    std::string file_name;
    // Batch: the files to send (the name sent, the path read).
    const xfer_file_entry* files = nullptr;
    // Batch receive, HostDriven: the directory ("": the current one).
    std::string dir;
    // False: no " Done " box, the caller reports (host mode, scripts).
    bool done_box = true;

    static XferRequest file(std::string name) {
        XferRequest r;
        r.file_name = std::move(name);
        return r;
    }
    static XferRequest list(const xfer_file_entry* files) {
        XferRequest r;
        r.files = files;
        return r;
    }
    static XferRequest directory(std::string dir) {
        XferRequest r;
        r.dir = std::move(dir);
        return r;
    }
    // The same request without the " Done " box.
    XferRequest quiet() const {
        XferRequest r = *this;
        r.done_box = false;
        return r;
    }
};

struct XferProtocol;
// An entry point: runs its row's protocol as asked, in the status window,
// with the row's line settings and " Done " box. It is given its row, so one
// entry point can serve the rows of a family.
using XferEntry = XferResult (*)(const XferProtocol&, const XferRequest&);

struct XferProtocol {
    XferProtocolId id;
    const char* name;           // as scripts and host mode name it
    const char* menu_text;      // the Send File / Receive File item
    int hot_index;              // the item's hot letter
    int group;                  // rows of a group stand together, a separator between groups
    XferMenuProc menu_send;     // the Send File item: asks for the file(s), then runs send
    XferMenuProc menu_receive;  // the Receive File item: asks, then runs receive
    const char* send_title;     // the titles of the file dialogs the items ask with
    const char* receive_title;
    const char* shown;          // as the status window's "Transfer Protocol:" row shows it
    XferEntry send;
    XferEntry receive;
    XferBatch batch;
    XferLineUse line;
    XferDoneBox done_box;
};

// Every protocol, in menu order.
std::span<const XferProtocol> xfer_protocols();
// The row of a protocol by its name (case-free), null when there is none.
const XferProtocol* xfer_protocol_named(std::string_view name);
const XferProtocol& xfer_protocol(XferProtocolId id);
// What the status window shows for a protocol.
inline const char* xfer_shown(XferProtocolId id) { return xfer_protocol(id).shown; }

// Runs a row's entry points.
inline XferResult xfer_send(const XferProtocol& p, const XferRequest& r) {
    return p.send(p, r);
}
inline XferResult xfer_receive(const XferProtocol& p, const XferRequest& r) {
    return p.receive(p, r);
}
