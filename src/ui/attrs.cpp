#include "ui/attrs.h"

#include "settings/setup.h"

uint8_t attr_normal = 0x07;
uint8_t attr_focus = 0x70;
uint8_t attr_hot = 0x0F;
uint8_t attr_disabled = 0x07;
uint8_t attr_disabled_focus = 0x70;
uint8_t attr_bar = 0x70;
uint8_t attr_bar_hot = 0x07;

void dlg_attrs_compute(int monitor_type, int fg, int bg, int hilite) {
    auto b = [](int v) { return static_cast<uint8_t>(v & 0xFF); };
    if (monitor_type == kMonitorMono || monitor_type == kMonitorLcd) {
        bool lcd = monitor_type == kMonitorLcd;
        attr_normal = 7;
        attr_focus = 112;
        attr_hot = lcd ? 112 : 15;
        attr_disabled = 7;
        attr_disabled_focus = 112;
        attr_bar = 112;
        attr_bar_hot = 7;
        return;
    }
    fg &= 7;
    bg &= 7;
    hilite &= 15;
    attr_normal = b(bg * 16 + fg);
    attr_focus = b(fg * 16 + bg + 8);
    attr_hot = b(bg * 16 + hilite + 8);
    attr_disabled = b(bg * 16 + fg + 8);
    attr_disabled_focus = b(fg * 16 + bg);
    attr_bar = b(fg * 16 + bg);
    attr_bar_hot = b(fg * 16 + bg + 8);
}

void dlg_attrs_update() {
    const setup_block& s = live();
    dlg_attrs_compute(s.monitor_type, s.color_fg, s.color_bg, s.color_hilite);
}
