// Zmodem's entry points over the program's line, status window and files.
#include "xfer/zmodem_entry.h"

#include "xfer/context.h"
#include "xfer/xfer_front.h"
#include "xfer/zmodem.h"

namespace {

// Only the user's own cancel stays Cancelled; RemoteCancelled, FileError and Failed all come out
// as Failed.
XferResult result_of(ZmResult r) {
    if (r == ZmResult::Ok) return XferResult::Complete;
    return r == ZmResult::Cancelled ? XferResult::Cancelled : XferResult::Failed;
}

// Shared frame for both directions: the engine gets its env by reference and must finish before
// returning, since env lives on this stack. The line is restored whatever the result, and the
// report comes before the status closes.
template <class Engine>
XferResult run(const XferProtocol& p, const XferRequest& r, XferDirection direction, Engine engine) {
    xfer_status_open(direction);
    xfer_condition_line(p.line, direction);
    ZmEnv env{xfer_line(), xfer_status(), xfer_disk_files()};
    const XferResult result = result_of(engine(env));
    xfer_restore_line();
    xfer_report(p, r, result);
    xfer_status_close();
    return result;
}

// The last part of a path, the name a batch sends for it.
std::string base_name(const std::string& path) {
    // "out/a.txt" gives "a.txt"; a path ending in a slash gives an empty name.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

XferResult xfer_zmodem_receive(const XferProtocol& p, const XferRequest& r) {
    return run(p, r, XferDirection::Receive, [&](ZmEnv& env) { return zm_receive_with(env, r.dir); });
}

XferResult xfer_zmodem_receive_started(const XferProtocol& p, const XferRequest& r,
                                       const std::string& already) {
    ZmReceiveOptions o;
    // Bytes already taken from the line would otherwise never reach the decoder.
    o.already = already;
    return run(p, r, XferDirection::Receive, [&](ZmEnv& env) { return zm_receive_with(env, r.dir, o); });
}

XferResult xfer_zmodem_send(const XferProtocol& p, const XferRequest& r) {
    // A one-entry list for requests without r.files; it outlives the engine because run returns
    // only after the transfer.
    xfer_file_entry one{base_name(r.file_name), r.file_name, nullptr};
    const xfer_file_entry* list = r.files ? r.files : &one;
    return run(p, r, XferDirection::Send, [&](ZmEnv& env) { return zm_send_with(env, list); });
}
