// Time from a key press to the redrawn screen while a dialog is open, on the
// headless back end (cells are written, nothing is presented).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/wiring.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/idle.h"
#include "ui/dlg.h"
#include "ui/menu.h"
#include "ui/wn.h"

namespace {

namespace sc = platform::scan;

void setup_rig() {
    platform::clock_use_virtual();
    platform::set_idle_hook(nullptr);
    platform::set_console(platform::make_headless_console());
    platform::console().mouse().present = true;
    dlg_attrs_compute(2, 1, 7, 7);
}

// A dialog of the size of Modem Setup: four edit fields, a radio group, a
// list and buttons.
dlg_dialog* make_dialog(bool modal) {
    dlg_dialog* d = dlg_create(true, modal);
    for (int row : {1, 4, 7, 10}) dlg_add_edit(d, row, 17, "AT&FW1&C1&D2S0=0S95=32", 63, 41);
    int g = dlg_add_radio_group(d);
    for (int i = 0; i < 4; ++i) dlg_add_radio_item(d, g, 13, 13 + 10 * i, " COMx ", i == 0);
    dlg_add_list(d, 1, 2, 9, 10, [](wn_window* w, int r, int c, int line, int st) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "line %-5d", line);
        wn_putsa(w, r, c, buf, st == 1 ? attr_focus() : attr_normal());
    });
    d->controls[5].list()->line_count = 500;
    dlg_add_button(d, 15, 13, "  Ok  ", 2, 'O', true);
    dlg_add_button(d, 15, 22, " Save ", 1, 'S', false);
    dlg_add_button(d, 15, 31, "Cancel", 0, 'C', false);
    return d;
}

// Polled dialog: one key handled and drawn per dlg_run call; k and back
// alternate so every key does its work (a list never sits at its end).
void BM_PolledKey(benchmark::State& state, platform::Key k, platform::Key back, int focus) {
    setup_rig();
    dlg_dialog* d = make_dialog(false);
    d->focus = static_cast<int16_t>(focus);
    wn_window* w = wn_popup(0, 2, 9, 61, 18, attr_normal(), attr_normal());
    dlg_draw(w, d);
    dlg_draw_control(w, d, d->focus, true);
    dlg_reset_state();
    bool flip = false;
    for (auto _ : state) {
        platform::console().push_key(flip ? back : k);
        flip = !flip;
        benchmark::DoNotOptimize(dlg_run(w, d));
        if (d->controls[0].edit()->text[60]) dlg_edit_set(d, 0, "AT");
    }
    wn_close(w);
    dlg_free(d);
}
constexpr platform::Key key(uint8_t ch, uint8_t scan) { return {ch, scan}; }
BENCHMARK_CAPTURE(BM_PolledKey, edit_type, key('x', 45), key('y', 21), 0);
BENCHMARK_CAPTURE(BM_PolledKey, edit_home_end, key(0, sc::End), key(0, sc::Home), 0);
BENCHMARK_CAPTURE(BM_PolledKey, list_pgdn_pgup, key(0, sc::PgDn), key(0, sc::PgUp), 5);
BENCHMARK_CAPTURE(BM_PolledKey, list_end_home, key(0, sc::End), key(0, sc::Home), 5);
BENCHMARK_CAPTURE(BM_PolledKey, radio_right_left, key(0, sc::Right), key(0, sc::Left), 4);
BENCHMARK_CAPTURE(BM_PolledKey, tab_shift_tab, key(9, sc::Tab), key(0, sc::Tab), 0);

// Modal dialog: a run of Tabs through every control, ended with Esc; the
// figure is per key.
void BM_ModalTabs(benchmark::State& state) {
    setup_rig();
    dlg_dialog* d = make_dialog(true);
    wn_window* w = wn_popup(0, 2, 9, 61, 18, attr_normal(), attr_normal());
    dlg_draw(w, d);
    constexpr int kKeys = 64;
    for (auto _ : state) {
        for (int i = 0; i < kKeys; ++i) platform::console().push_key({9, sc::Tab});
        platform::console().push_key({27, sc::Esc});
        benchmark::DoNotOptimize(dlg_run(w, d));
    }
    state.SetItemsProcessed(state.iterations() * (kKeys + 1));
    wn_close(w);
    dlg_free(d);
}
BENCHMARK(BM_ModalTabs);

// Opening and closing a dialog window with all its controls drawn.
void BM_OpenDrawClose(benchmark::State& state) {
    setup_rig();
    dlg_dialog* d = make_dialog(true);
    for (auto _ : state) {
        wn_window* w = wn_popup(0, 2, 9, 61, 18, attr_normal(), attr_normal());
        dlg_draw(w, d);
        wn_close(w);
    }
    dlg_free(d);
}
BENCHMARK(BM_OpenDrawClose);

// The menu bar: pull down File, walk right through every title, Esc.
void BM_MenuWalk(benchmark::State& state) {
    setup_rig();
    wire_program();
    menu_hooks().dispatch = [](int) {};
    for (auto _ : state) {
        menu_latch() = MenuLatch{};  // the main loop's next pass clears the Alt latch
        platform::console().push_key({13, sc::Enter});
        for (int i = 0; i < 5; ++i) platform::console().push_key({0, sc::Right});
        platform::console().push_key({27, sc::Esc});
        menu_run(1, MenuOpen::Bar);
    }
    state.SetItemsProcessed(state.iterations() * 7);
}
BENCHMARK(BM_MenuWalk);

}  // namespace
