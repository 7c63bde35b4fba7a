/*
 * Switches capture and printer echo, setting each check mark from the state actually reached:
 * capture is marked only once a file is chosen and opened.
 */
#include "app/toggles.h"

#include <string>

#include "app/menu_tree.h"
#include "edit/print.h"
#include "term/capture.h"
#include "ui/fsel.h"

void capture_text_toggle() {
    if (cap_is_on()) {
        cap_close();
        menu_tree_check(Cmd::CaptureText, false);
        return;
    }
    std::string path;
    if (fsel_choose_capture_file(&path) && cap_open(path)) menu_tree_check(Cmd::CaptureText, true);
}

void capture_stopped() { menu_tree_check(Cmd::CaptureText, false); }

void printer_toggle() {
    prn_toggle();
    // The echo state is read back after the toggle, not assumed.
    menu_tree_check(Cmd::TogglePrinter, prn_echo_on());
}
