// A setup file of any bytes, then any keys in Terminal Options, VT100/102
// Setup, Color Setup and Hardware Setup: the record is put in range, every
// dialog ends with no window left, and the live values stay in range.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/context.h"
#include "app/wiring.h"
#include "config/cfg.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/idle.h"
#include "settings/dirs.h"
#include "settings/setup.h"
#include "ui/wn.h"

namespace {

const uint8_t* g_keys = nullptr;
size_t g_size = 0, g_pos = 0;
int g_tail = 0;

void idle(uint64_t deadline) {
    uint64_t now = platform::millis();
    platform::clock_advance(deadline != platform::kForever && deadline > now ? deadline - now : 30);
    platform::Console& con = platform::console();
    if (g_pos + 2 > g_size) {
        // Keys used up: Esc until every dialog has closed.
        if (++g_tail > 64) std::abort();
        con.push_key({27, platform::scan::Esc});
        return;
    }
    const uint8_t ch = g_keys[g_pos], scan = g_keys[g_pos + 1];
    g_pos += 2;
    con.push_key({ch, scan}, (ch & 0x80) != 0 && scan < 0x40);
}

bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

void check_live() {
    const setup_block& l = live();
    if (!in(l.monitor_type, 0, 4) || !in(l.printer_port, 0, 2) || !in(l.color_fg, 0, 7) ||
        !in(l.color_bg, 0, 7) || !in(l.color_hilite, 0, 15) || !in(l.emulation, 0, 5) ||
        !in(l.vt_tab_count, 0, 10) || !in(l.vt_underline_color, 0, 15) ||
        l.answerback[sizeof l.answerback - 1] != 0)
        std::abort();
    if (wn_open_count() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ScopedContext<app::Context> context;  // nothing survives from one input to the next
    platform::clock_use_virtual();
    // Nowhere to save to: a Save among the keys fails without a word.
    dirs().help_dir = "/nonexistent/korvex-fuzz";
    wire_program();
    platform::set_idle_hook(idle);
    setup_block& rec = setup_record();
    const size_t n = size < kSetupSize ? size : kSetupSize;
    std::memcpy(&rec, data, n);
    setup_repair(rec);
    if (setup_repair(rec) != 0) std::abort();  // one repair puts everything in range
    setup_apply();
    dlg_attrs_update();
    g_keys = data + n;
    g_size = size - n;
    g_pos = 0;
    g_tail = 0;
    cfg_terminal_options();
    check_live();
    cfg_colors();
    check_live();
    cfg_hardware();
    check_live();
    platform::set_idle_hook(nullptr);
    return 0;
}
