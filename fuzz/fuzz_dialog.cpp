// Arbitrary key and mouse event streams against a dialog and the menu bar:
// whatever arrives, each ends, leaves no window open, puts back every cell
// beneath its windows and stays on the screen.
#include <cstdint>
#include <cstdlib>

#include "app/context.h"
#include "app/wiring.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/idle.h"
#include "ui/dlg.h"
#include "ui/menu.h"
#include "ui/wn.h"
#include "ui/sample_dialog.h"

namespace {

const uint8_t* g_data = nullptr;
size_t g_size = 0, g_pos = 0;
int g_tail = 0;

void deliver_one() {
    platform::Console& con = platform::console();
    if (g_pos + 3 > g_size) {
        // Input used up: Esc until everything has closed, then nothing.
        if (++g_tail > 64) std::abort();
        con.push({platform::InputEvent::MouseRelease, {}, false, 79, 24});
        con.push_key({27, platform::scan::Esc});
        return;
    }
    uint8_t kind = g_data[g_pos], a = g_data[g_pos + 1], b = g_data[g_pos + 2];
    g_pos += 3;
    int row = a % 30 - 2, col = b % 86 - 3;
    switch (kind % 8) {
        case 0: case 1: case 2: con.push_key({a, b}); break;
        case 3: con.push_key({0, b}, (a & 1) != 0); break;
        case 4: con.push({platform::InputEvent::MousePress, {}, false, col, row}); break;
        case 5: con.push({platform::InputEvent::MouseRelease, {}, false, col, row}); break;
        case 6: con.push({platform::InputEvent::MouseMove, {}, false, col, row}); break;
        default:
            if (a & 1)
                con.toggle_scroll_lock();
            else
                con.push_alt_tap();
    }
}

void idle(uint64_t deadline) {
    uint64_t now = platform::millis();
    platform::clock_advance(deadline != platform::kForever && deadline > now ? deadline - now : 30);
    deliver_one();
}

platform::Screen g_before;

void check_screen() {
    const platform::Screen& s = platform::screen();
    for (int r = 1; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            if (!(s.at(r, c) == g_before.at(r, c))) std::abort();
    if (wn_open_count() != 0) std::abort();
    if (platform::console().mouse().visible != 0) std::abort();  // hides and shows pair up
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ScopedContext<app::Context> context;  // nothing survives from one input to the next
    platform::clock_use_virtual();
    wire_program();
    menu_hooks().dispatch = [](int) {};
    platform::console().mouse().present = true;
    platform::set_idle_hook(idle);
    dlg_attrs_compute(2, 1, 7, 7);
    uitest::fill_screen_pattern();
    g_before = platform::screen();
    g_data = data;
    g_size = size;
    g_pos = 0;
    g_tail = 0;

    dlg_dialog* d = uitest::sample_dialog();
    for (int runs = 0; runs < 2000; ++runs) {
        wn_window* w = wn_popup(0, d->row, d->col, 40, 11, attr_normal(), attr_normal());
        if (!w) std::abort();  // the remembered place must always fit
        dlg_draw(w, d);
        int r = dlg_run(w, d);
        wn_close(w);
        if (r == -1) break;
    }
    dlg_free(d);
    check_screen();

    menu_latch() = MenuLatch{};
    g_tail = 0;
    menu_run(1 + (size % 4), size % 2 ? MenuOpen::Bar : MenuOpen::ByAlt);
    check_screen();
    return 0;
}
