#include "rig/program.h"

#include "settings/dirs.h"
#include "app/main_loop.h"
#include "ui/menu.h"
#include "app/wiring.h"
#include "app/terminal_window.h"
#include "ui/attrs.h"
#include "ui/wn.h"
#include "app/ports.h"
#include "ui/row0.h"
#include "settings/setup.h"
#include "platform/idle.h"
#include "serial/com.h"
#include "serial/port_map.h"
#include "term/linebuf.h"
#include "term/scr.h"
#include "term/vt.h"

namespace rig {

// The start-up steps of the program, on the fresh context every test runs
// in, with the temporary directory as the help directory.
Program::Program() {
    reset();
    Dirs& d = dirs();
    d.start_dir = d.help_dir = d.work_dir = d.script_dir = dir_.path();
    live().tx_timeout = 3;
    setup_defaults();
    com_set_port_spec(1, "memory");
    far().install_idle_hook();
    wire_program();
    dlg_attrs_update();
    set_terminal_window(wn_popup(1000, 1, 0, 80, 24, 7, 7));
    scr_init();
    row0_draw();
    lb_init();
    vt_reset_live();
    scr_set_cursor(2, 0);
    open_live_port();
}

Program::~Program() {
    com_close();
    wn_close_all();
    // The window pointer is dropped once the windows are closed, so it does not outlive them. The
    // temporary directory goes after this body, as a member.
    set_terminal_window(nullptr);
    platform::set_idle_hook(nullptr);
}

serial::MemoryFar& Program::far() { return serial::memory_far(1); }

int Program::run(int limit) {
    int n = 0;
    while (n < limit && main_pass()) ++n;
    // Counts the passes that did work; a result equal to limit means that work may remain for the
    // next run.
    return n;
}

void Program::host_sends(const std::string& bytes) {
    far().send(bytes);
    run();
}

void Program::user_types(const std::string& text) {
    type(text);
    run();
}

std::string Program::sent() { return far().take_sent(); }

void Program::reopen() {
    com_close();
    open_live_port();
}

}  // namespace rig
