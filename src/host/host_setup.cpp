// The Host Mode Setup dialog: the host init string, path and passwords, the
// lock speed, passwords and uploads, with their checks.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "host/context.h"
#include "host/host.h"
#include "host/host_files.h"
#include "settings/dirs.h"
#include "settings/setup.h"
#include "ui/attrs.h"
#include "ui/dlg_runner.h"
#include "ui/msg.h"
#include "ui/wn.h"

namespace {

constexpr int kInit = 0, kPath = 1, kPassword = 2, kCdPassword = 3, kLock = 4, kUsePasswords = 5,
              kAllowUploads = 6, kOk = 7, kSave = 8, kCancel = 9, kHelp = 10;
constexpr int16_t kLockBauds[] = {0, 3, 12, 24, 48, 96, 192, 384, 576, 1152};

template <size_t N>
void set_text(char (&dst)[N], const char* src) {
    std::snprintf(dst, N, "%s", src ? src : "");
}

dlg_dialog* host_setup_get() {
    KeptDialog& k = host::context().setup;
    if (k) return k;
    dlg_dialog* d = dlg_create(true, true);
    dlg_add_edit(d, 1, 14, "", 80, 25);
    dlg_add_edit(d, 4, 14, "", 80, 25);
    dlg_add_edit(d, 7, 14, "", 10, 10);
    dlg_add_edit(d, 10, 29, "", 10, 10);
    const int g = dlg_add_radio_group(d);
    const char* speeds[] = {" Auto Detect", " 300    ", " 1200   ", " 2400   ", " 4800   ",
                            " 9600   ",     " 19200  ", " 38400  ", " 57600  ", " 115200 "};
    for (int i = 0; i < 10; ++i) dlg_add_radio_item(d, g, 2 + i, 44, speeds[i], i == 0);
    dlg_add_check_box(d, 13, 12, " Use passwords ", false);
    dlg_add_check_box(d, 13, 32, " Allow uploads ", false);
    dlg_add_button(d, 15, 13, "  Ok  ", 2, 'O', true);
    dlg_add_button(d, 15, 22, " Save ", 1, 'S', false);
    dlg_add_button(d, 15, 31, "Cancel", 0, 'C', false);
    dlg_add_button(d, 15, 40, " Help ", 1, 'H', false);
    d->row = 2;
    d->col = 9;
    k = d;
    return d;
}

// The dialog shows the live host settings.
void fill(dlg_dialog* d) {
    const setup_block& l = live();
    dlg_edit_set(d, kInit, l.host_init_string);
    dlg_edit_set(d, kPath, l.host_path);
    dlg_edit_set(d, kPassword, l.host_password);
    dlg_edit_set(d, kCdPassword, l.host_cd_password);
    const int index = l.host_lock_baud_index >= 0 && l.host_lock_baud_index <= 9 ? l.host_lock_baud_index : 0;
    dlg_radio_select(d, kLock, index);
    d->controls[kUsePasswords].check()->state = l.host_use_passwords ? 1 : 0;
    d->controls[kAllowUploads].check()->state = l.host_allow_uploads ? 1 : 0;
}

void draw(wn_window* w) {
    wn_putsa(w, 1, 1, "Host Setup:", attr_normal());
    wn_putsa(w, 4, 1, "Host Path:", attr_normal());
    wn_putsa(w, 7, 1, "Password:", attr_normal());
    wn_putsa(w, 10, 1, "Change Directory Password:", attr_normal());
    wn_putsa(w, 1, 44, "Lock Baud Rate", attr_normal());
    dlg_box(w, 0, 13, 2, 39, false, attr_normal());
    dlg_box(w, 3, 13, 5, 39, false, attr_normal());
    dlg_box(w, 6, 13, 8, 24, false, attr_normal());
    dlg_box(w, 9, 28, 11, 39, false, attr_normal());
}

// The checks of Ok and Save: the control to focus when one fails, else -1.
int check(dlg_dialog* d) {
    if (host_real_dir(dlg_edit_text(d, kPath)).empty()) {
        msg_error("Host Path does not exist");
        return kPath;
    }
    if (d->controls[kUsePasswords].check()->state && dlg_edit_text(d, kPassword)[0] == 0) {
        msg_error("No Password specified");
        return kPassword;
    }
    return -1;
}

void take(dlg_dialog* d) {
    setup_block& l = live();
    set_text(l.host_init_string, dlg_edit_text(d, kInit));
    set_text(l.host_path, dlg_edit_text(d, kPath));
    set_text(l.host_password, dlg_edit_text(d, kPassword));
    set_text(l.host_cd_password, dlg_edit_text(d, kCdPassword));
    const int index = dlg_radio_selected(d, kLock);
    l.host_lock_baud_index = static_cast<int16_t>(index);
    l.host_lock_baud = kLockBauds[index >= 0 && index <= 9 ? index : 0];
    l.host_use_passwords = d->controls[kUsePasswords].check()->state ? 1 : 0;
    l.host_allow_uploads = d->controls[kAllowUploads].check()->state ? 1 : 0;
}

void save() {
    const setup_block& l = live();
    setup_block& r = setup_record();
    set_text(r.host_init_string, l.host_init_string);
    set_text(r.host_path, l.host_path);
    set_text(r.host_password, l.host_password);
    set_text(r.host_cd_password, l.host_cd_password);
    r.host_lock_baud_index = l.host_lock_baud_index;
    r.host_lock_baud = l.host_lock_baud;
    r.host_use_passwords = l.host_use_passwords;
    r.host_allow_uploads = l.host_allow_uploads;
    setup_save();
    // The passwords are in it: only its owner may read it.
    struct stat st {};
    const std::string path = path_join(dirs().help_dir, "kxsetup.dat");
    if (stat(path.c_str(), &st) == 0 && (st.st_mode & 077)) chmod(path.c_str(), st.st_mode & 07700);
}

}  // namespace

void host_setup_dialog() {
    dlg_dialog* d = host_setup_get();
    fill(d);
    DlgSpec s;
    s.width = 61;
    s.height = 18;
    s.title = " Host Mode Setup ";
    s.fit = true;
    s.focus = kInit;
    s.draw = draw;
    s.help = kHelp;
    s.help_topic = "Host Mode Setup";
    auto close = [](wn_window*, int) { return DlgNext::Close; };
    s.actions = {{kCancel, close}, {kDlgEsc, close}};
    s.otherwise = [d](wn_window*, int r) {
        if (r != kOk && r != kSave && !(r >= kInit && r <= kCdPassword)) return DlgNext::Stay;
        const int bad = check(d);
        if (bad >= 0) {
            d->focus = static_cast<int16_t>(bad);
            return DlgNext::Stay;
        }
        take(d);
        if (r != kSave) return DlgNext::Close;
        save();
        d->focus = kOk;
        return DlgNext::Stay;
    };
    dlg_run_dialog(d, s);
}
