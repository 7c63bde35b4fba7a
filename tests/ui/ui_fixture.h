// Shared fixture of the user-interface tests: a headless console with a
// mouse, the virtual clock, and a schedule of input events delivered as the
// program idles. When the program would wait for ever with nothing left,
// the fixture types Esc (and notes that the input ran dry) so a wrong
// expectation fails instead of hanging.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "settings/setup.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/idle.h"
#include "rig/rig.h"
#include "ui/attrs.h"
#include "ui/wn.h"

namespace uitest {

struct Timed {
    uint64_t at_ms;
    std::function<void()> deliver;
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig::reset();
        wn_close_all();
        platform::console().mouse().present = true;
        live().monitor_type = 2;
        live().color_fg = 1;
        live().color_bg = 7;
        live().color_hilite = 7;
        dlg_attrs_update();
        ran_dry = 0;
        schedule.clear();
        platform::set_idle_hook([this](uint64_t deadline) { idle(deadline); });
    }
    void TearDown() override {
        platform::set_idle_hook(nullptr);
        wn_close_all();
    }

    void idle(uint64_t deadline) {
        uint64_t now = platform::millis();
        if (!schedule.empty()) {
            auto it = schedule.begin();
            for (auto j = schedule.begin(); j != schedule.end(); ++j)
                if (j->at_ms < it->at_ms) it = j;
            if (it->at_ms <= deadline) {
                if (it->at_ms > now) platform::clock_advance(it->at_ms - now);
                auto f = it->deliver;
                schedule.erase(it);
                f();
                return;
            }
        }
        if (deadline == platform::kForever) {
            ++ran_dry;
            if (ran_dry > 20) {
                ADD_FAILURE() << "input ran dry repeatedly";
                std::abort();
            }
            rig::press(rig::key(platform::scan::Esc));
            return;
        }
        platform::clock_advance(deadline > now ? deadline - now : 1);
    }

    // Events after `ms` virtual milliseconds from now.
    void later(uint64_t ms, std::function<void()> f) {
        schedule.push_back({platform::millis() + ms, std::move(f)});
    }
    static void mouse_press(int row, int col) {
        platform::console().push({platform::InputEvent::MousePress, {}, false, col, row});
    }
    static void mouse_release(int row, int col) {
        platform::console().push({platform::InputEvent::MouseRelease, {}, false, col, row});
    }
    static void mouse_move(int row, int col) {
        platform::console().push({platform::InputEvent::MouseMove, {}, false, col, row});
    }
    static void click(int row, int col) {
        mouse_press(row, col);
        mouse_release(row, col);
    }
    static void keys(std::initializer_list<platform::Key> ks) {
        for (auto k : ks) rig::press(k);
    }
    static platform::Key shift_tab() { return {0, platform::scan::Tab}; }
    static platform::Key tab() { return {9, platform::scan::Tab}; }
    static platform::Key enter() { return {13, platform::scan::Enter}; }
    static platform::Key esc() { return {27, platform::scan::Esc}; }

    int ran_dry = 0;
    std::vector<Timed> schedule;
};

}  // namespace uitest
