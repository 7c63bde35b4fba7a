// The screen drawn again after the monitor type or the colours changed.
#include "config/cfg.h"
#include "platform/screen.h"
#include "term/scr.h"
#include "ui/attrs.h"
#include "ui/row0.h"

void cfg_repaint() {
    dlg_attrs_update();
    scr_set_monochrome(display_monitor_type() == kMonitorMono);
    row0_repaint();
    // The terminal keeps its cells; the console shows them again in the
    // presentation just chosen.
    platform::screen().mark_all_dirty();
}
