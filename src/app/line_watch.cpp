#include "app/line_watch.h"

#include <string>

#include "app/context.h"
#include "app/ports.h"
#include "config/cfg.h"
#include "platform/bell.h"
#include "settings/conf.h"
#include "settings/setup.h"
#include "settings/views.h"
#include "ui/msg.h"
#include "ui/row0.h"

namespace {

LineWatch& watch() { return app::context().line_watch; }

bool lost(LineState s) { return s == LineState::Closed || s == LineState::NoCarrier; }

bool is_path(const std::string& spec) { return !spec.empty() && spec[0] == '/'; }

void show_state() {
    LineWatch& w = watch();
    const LineState now = com_line_state();
    if (now == w.shown) return;
    const LineState was = w.shown;
    w.shown = now;
    w.typing_told = false;
    if (now == LineState::Closed) status_message("Disconnected");
    else if (now == LineState::NoCarrier) status_message("Carrier lost");
    else if (lost(was)) status_message("");
    row0_line_settings();
}

// The device path of the live port, while it is to be waited for ("" when
// nothing is).
std::string awaited_path() {
    const LineWatch& w = watch();
    const int port = live().com_port;
    const std::string spec = com_port_spec(port);
    if (!is_path(spec)) return "";
    const LineState now = com_line_state();
    if (now == LineState::Closed && conf_port_reconnect(port)) return spec;
    if (now == LineState::NotOpen && w.wait_for_device) return spec;
    return "";
}

// Something changed on the way to the path: what is there now is opened
// when it is a device of the kind that went. The first look after the
// watch starts does not open again the very node the line was lost on
// (a device that hung up and stayed): only a change does.
void replug_pass() {
    LineWatch& w = watch();
    const std::string path = awaited_path();
    if (path.empty()) {
        if (w.replug.active()) w.replug.stop();
        return;
    }
    bool first = false;
    if (!w.replug.active() || w.replug.path() != path) {
        if (!w.replug.start(path)) return;
        first = true;
    }
    if (!w.replug.take_change()) return;
    const int port = live().com_port;
    const serial::NodeId now = serial::node_at(path);
    const serial::NodeId was = com_port_node(port);
    if (!now.present) return;
    if (first && serial::same_node(now, was)) return;
    if (!serial::node_refusal(now, was).empty()) {
        status_message("Wrong device");
        return;
    }
    LineView l = line_view();
    if (com_reopen(l, l.xon_xoff, l.tx_timeout) != 0) return;  // not ready yet: the next change
    w.replug.stop();
    w.wait_for_device = false;
    show_state();
    row0_line_settings();
    status_message("Reconnected");
    send_init_string();
}

}  // namespace

void line_watch_pass() {
    show_state();
    replug_pass();
}

bool line_wait_for_device() {
    const std::string spec = com_port_spec(live().com_port);
    if (!is_path(spec) || serial::node_at(spec).present) return false;
    watch().wait_for_device = true;
    status_message("Waiting");
    return true;
}

bool line_refuses_typing() {
    line_watch_pass();
    LineWatch& w = watch();
    if (w.shown != LineState::Closed) return false;
    if (!w.typing_told) {
        w.typing_told = true;
        beep();
        status_message("No connection");
    }
    return true;
}

void line_reconnect() {
    LineView l = line_view();
    int rc = com_reopen(l, l.xon_xoff, l.tx_timeout);
    line_watch_pass();
    row0_line_settings();
    if (rc >= 2) {
        cfg_port_error();
        return;
    }
    // Open again: whatever row 0 said about the line ("No line open") is
    // over.
    watch().wait_for_device = false;
    status_message("");
}
