// Hardware Setup: the printer port and the monitor type.
#include "config/cfg.h"
#include "config/context.h"
#include "settings/setup.h"
#include "term/vt.h"
#include "ui/dlg_runner.h"
#include "ui/msg.h"
#include "ui/wn.h"

namespace {

constexpr int kPrinter = 0, kMonitor = 1, kOk = 2, kSave = 3, kCancel = 4, kHelp = 5;
constexpr int kColorItem = 0, kBwItem = 1, kLcdItem = 2;
constexpr int kWidth = 37, kHeight = 10;
constexpr const char* kTitle = " Hardware Setup ";

int monitor_item(int type) {
    if (type == kMonitorMono) return kBwItem;
    if (type == kMonitorLcd) return kLcdItem;
    return kColorItem;
}

void draw_texts(wn_window* w) {
    wn_putsa(w, 1, 2, "Printer Port:", attr_normal());
    wn_putsa(w, 1, 23, "Monitor Type:", attr_normal());
}

// Every result but Cancel, Esc and Help: the choices become live and the
// screen is drawn again with them. True when Color was refused because the
// console shows no colour.
bool apply(dlg_dialog* d) {
    bool refused = false;
    setup_block& l = live();
    l.printer_port = static_cast<uint8_t>(dlg_radio_selected(d, kPrinter));
    vt_set_printer_port(l.printer_port);
    switch (dlg_radio_selected(d, kMonitor)) {
        case kBwItem: l.monitor_type = kMonitorMono; break;
        case kLcdItem: l.monitor_type = kMonitorLcd; break;
        default: {
            const int video = bios_equipment_video();
            if (video == kMonitorMono) {
                msg_error("Need A Color Monitor");
                dlg_radio_select(d, kMonitor, kBwItem);
                l.monitor_type = kMonitorMono;
                refused = true;
            } else {
                l.monitor_type = static_cast<int16_t>(video);
                const ColorCandidates& c = config::context().color_candidates;
                l.color_fg = static_cast<uint8_t>(c.fg);
                l.color_bg = static_cast<uint8_t>(c.bg);
                l.color_hilite = static_cast<uint8_t>(c.hilite);
            }
        }
    }
    cfg_repaint();
    return refused;
}

// The console stands in for the adapter: one without colour (NO_COLOR, a
// terminal that has none) is this session's, so a refused Color leaves the
// saved monitor type as it was.
void save_record(bool color_refused) {
    const setup_block& l = live();
    setup_block& rec = setup_record();
    if (!color_refused) rec.monitor_type = l.monitor_type;
    rec.printer_port = l.printer_port;
    rec.color_fg = l.color_fg;
    rec.color_bg = l.color_bg;
    rec.color_hilite = l.color_hilite;
    setup_save();
}

}  // namespace

void cfg_hardware() {
    dlg_dialog* d = dlg_create(true, true);
    const char* ports[] = {" Lpt1: ", " Lpt2: ", " Lpt3: "};
    const char* monitors[] = {" Color ", " B&W   ", " LCD   "};
    int g = dlg_add_radio_group(d);
    for (int i = 0; i < 3; ++i) dlg_add_radio_item(d, g, 2 + i, 4, ports[i], false);
    g = dlg_add_radio_group(d);
    for (int i = 0; i < 3; ++i) dlg_add_radio_item(d, g, 2 + i, 25, monitors[i], false);
    dlg_add_button(d, 6, 1, "  Ok  ", 2, 'O', true);
    dlg_add_button(d, 6, 10, " Save ", 1, 'S', false);
    dlg_add_button(d, 6, 19, "Cancel", 0, 'C', false);
    dlg_add_button(d, 6, 28, " Help ", 1, 'H', false);
    const setup_block& l = live();
    dlg_radio_select(d, kPrinter, l.printer_port <= 2 ? l.printer_port : 0);
    dlg_radio_select(d, kMonitor, monitor_item(l.monitor_type));
    DlgSpec s;
    s.width = kWidth;
    s.height = kHeight;
    s.row = 4;
    s.col = 20;
    s.title = kTitle;
    s.draw = draw_texts;
    s.help = kHelp;
    s.help_topic = "Hardware Setup";
    auto close = [](wn_window*, int) { return DlgNext::Close; };
    s.actions = {{kCancel, close}, {kDlgEsc, close}};
    s.otherwise = [d](wn_window* w, int r) {
        const bool refused = apply(d);
        if (r != kSave) return DlgNext::Close;
        // The window again, in the attributes just taken.
        {
            wn_repaint(w, attr_normal(), attr_normal());
            wn_titlea(w, kTitle, attr_hot());
            draw_texts(w);
            dlg_draw(w, d);
        }
        save_record(refused);
        d->focus = kOk;
        return DlgNext::Stay;
    };
    dlg_run_dialog(d, s);
    dlg_free(d);
}
