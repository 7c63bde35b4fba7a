#include "config/zmodem_setup.h"

#include "settings/conf.h"
#include "ui/dlg_runner.h"
#include "ui/msg.h"

namespace {

constexpr const char* kItems[] = {
    " Ask whether to receive ",
    " Receive at once ",
    " Never (show it as text) ",
};
constexpr const char* kWords[] = {"ask", "always", "never"};

}  // namespace

void cfg_zmodem_autostart() {
    const int now = static_cast<int>(conf_zmodem_autostart());
    dlg_dialog* d = dlg_create(false, true);
    const int g = dlg_add_radio_group(d);
    for (int i = 0; i < 3; ++i) dlg_add_radio_item(d, g, 3 + i, 2, kItems[i], i == now);
    const int ok = dlg_add_button(d, 7, 8, "  Ok  ", 2, 'O', true);
    dlg_add_button(d, 7, 22, " Cancel ", 1, 'C', false);
    DlgSpec s;
    s.width = 40;
    s.height = 10;
    s.title = " Zmodem Auto-Start ";
    s.row = 6;
    s.col = 19;
    s.draw = [](wn_window* w) {
        wn_putsa(w, 1, 1, "When the host starts a Zmodem send:", attr_normal());
    };
    const int r = dlg_run_dialog(d, s);
    const int chosen = dlg_radio_selected(d, g);
    dlg_free(d);
    if (r != ok || chosen < 0 || chosen > 2 || chosen == now) return;
    const std::string why = conf_set(ConfKey::ZmodemAutostart, 0, kWords[chosen]);
    if (!why.empty()) msg_error(why.c_str());
}
