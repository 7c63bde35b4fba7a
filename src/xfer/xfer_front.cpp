// Line conditioning and the Xmodem family's entry points.
#include "ui/row0.h"
#include "settings/views.h"
#include "serial/com.h"
#include "xfer/xfer_front.h"
#include "xfer/xmodem.h"
#include "xfer/context.h"

namespace {

// Runs each Xmodem or Ymodem transfer in one fixed frame: the entry points turn a variant into
// mode values, and run_engine forces 8N1, runs the engine and puts the user's format back. That
// format waits in the shared context, so force and restore must come in pairs: a second force
// would save 8N1 over it.
SavedLine& saved() { return xfer::context().saved_line; }

void reopen(int xon_xoff, int tx_timeout) {
    com_reopen(line_view(), xon_xoff, tx_timeout);
    row0_line_settings();
}

// The engine's mode for each row of the family. A receive asks for its
// row's check and block size; a send offers CRC and lets the receiver
// choose (so Xmodem sends as Xmodem CRC), and a Ymodem send turns into
// Ymodem-G when the receiver asks with "G".
struct FamilyRow {
    XferProtocolId id;
    XmMode receive, send;
};
constexpr FamilyRow kFamily[] = {
    {XferProtocolId::Xmodem, xm::kChecksum, xm::kCrc},
    {XferProtocolId::XmodemCrc, xm::kCrc, xm::kCrc},
    {XferProtocolId::Xmodem1k, xm::k1K, xm::k1K},
    {XferProtocolId::Ymodem, xm::kYmodem, xm::kYmodem},
    {XferProtocolId::YmodemG, xm::kYmodemG, xm::kYmodem},
};

const FamilyRow& family_row(XferProtocolId id) {
    for (const FamilyRow& f : kFamily)
        if (f.id == id) return f;
    return kFamily[1];
}

XferResult result_of(XmResult r) {
    if (r == kXmOk) return XferResult::Complete;
    return r == kXmCancelled ? XferResult::Cancelled : XferResult::Failed;
}

// Opens the status window, conditions the line, sets the mode variables,
// runs the engine, restores the line and reports.
template <class Engine>
XferResult run_engine(const XferProtocol& p, const XferRequest& r, XferDirection direction,
                      XmMode mode, Engine engine) {
    xfer_status_open(direction);
    xfer_condition_line(p.line, direction);
    xm_mode() = mode;
    const XferResult result = result_of(engine());
    xfer_restore_line();
    xfer_report(p, r, result);
    xfer_status_close();
    return result;
}

// The last part of a path, the name a batch sends for it.
std::string base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void xfer_condition_line(XferLineUse use, XferDirection direction) {
    const LineView l = line_view();
    SavedLine& s = saved();
    s = {};
    switch (use) {
    case XferLineUse::EightN1:
        s = {l.parity, l.data_bits, l.stop_bits, true, true, false};
        set_line_format('N', 8, 1);
        reopen(0, 15);
        break;
    case XferLineUse::NoXonXoff:
        // The port is reopened for a send, and for a receive when Xon/Xoff
        // is on.
        s.reopened = direction == XferDirection::Send || l.xon_xoff;
        if (s.reopened) reopen(0, l.tx_timeout);
        s.timeout = true;
        com_set_tx_timeout(15);
        break;
    case XferLineUse::AsSet:
        s.timeout = direction == XferDirection::Send;
        if (s.timeout) com_set_tx_timeout(15);
        break;
    }
}

void xfer_restore_line() {
    SavedLine& s = saved();
    if (s.format) set_line_format(s.parity, s.data_bits, s.stop_bits);
    const LineView l = line_view();
    if (s.timeout) com_set_tx_timeout(l.tx_timeout);
    if (s.reopened) reopen(l.xon_xoff, l.tx_timeout);
    s = {};
}

XferResult xfer_xmodem_receive(const XferProtocol& p, const XferRequest& r) {
    const bool batch = p.batch == XferBatch::Batch;
    return run_engine(p, r, XferDirection::Receive, family_row(p.id).receive, [&] {
        return batch ? xm_receive(nullptr, r.dir.c_str())
                     : xm_receive(r.file_name.c_str(), nullptr);
    });
}

XferResult xfer_xmodem_send(const XferProtocol& p, const XferRequest& r) {
    // A batch sends its list, or the one file it is given under its own
    // name; a single file is shown as it was given.
    const bool batch = p.batch == XferBatch::Batch;
    xfer_file_entry one{batch ? base_name(r.file_name) : r.file_name, r.file_name, nullptr};
    const xfer_file_entry* list = batch && r.files ? r.files : &one;
    return run_engine(p, r, XferDirection::Send, family_row(p.id).send,
                      [&] { return xm_send(list); });
}
