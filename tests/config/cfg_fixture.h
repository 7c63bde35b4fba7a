// The configuration dialogs' tests share this fixture: the user-interface
// rig with the menus and dialogs built, the first-run defaults applied in a
// temporary help directory, and COM1 to COM4 in-memory lines with COM1 open.
#pragma once

#include <string>
#include <vector>

#include "../ui/ui_fixture.h"
#include "app/wiring.h"
#include "config/cfg.h"
#include "rig/tempdir.h"
#include "serial/com.h"
#include "serial/memory_line.h"
#include "serial/port_map.h"
#include "settings/dirs.h"
#include "settings/setup.h"

namespace cfgtest {

using platform::Key;
namespace sc = platform::scan;

class Cfg : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        dirs().help_dir = tmp.path();
        wire_program();
        setup_defaults();  // applies: dialogs follow the live values
        // The first-run answer for a colour screen.
        for (setup_block* b : {&live(), &setup_record()}) {
            b->monitor_type = 2;
            b->color_fg = 1;
            b->color_bg = 7;
            b->color_hilite = 7;
        }
        cfg_apply_colors();
        dlg_attrs_update();
        for (int p = 1; p <= 4; ++p) {
            com_set_port_spec(p, "memory");
            serial::memory_far(p).reset();
        }
        far().install_idle_hook();
        // The far end's idle hook runs the virtual clock; keep the fixture's
        // dry-input guard by scheduling through the same hook.
        platform::set_idle_hook([this](uint64_t d) { idle(d); });
        // The dialogs live for the whole run and keep their focus.
        cfg_line_dialog()->focus = 0;
        cfg_modem_dialog()->focus = 0;
        const setup_block& l = live();
        ASSERT_EQ(com_open(l.com_port, 'N', 1, 8, l.baud_code, 0, 0, 3, 0), 0);
    }
    void TearDown() override {
        com_close();
        UiTest::TearDown();
    }
    static serial::MemoryFar& far(int port = 1) { return serial::memory_far(port); }
    // Text of the whole screen at the first idle of a modal box.
    void watch_for(const std::string& text, std::vector<Key> answer) {
        platform::set_idle_hook([this, text, answer](uint64_t d) {
            if (rig::find_row(text) >= 0) {
                ++seen;
                for (auto k : answer) rig::press(k);
                return;
            }
            idle(d);
        });
    }
    rig::TempDir tmp;
    int seen = 0;
    size_t saved_size = 0;
    int speed_after_save = 0;
    int focus_after_save = -1;
    std::string shown;
};

inline Key down() { return rig::key(sc::Down); }
inline Key up() { return rig::key(sc::Up); }

}  // namespace cfgtest
