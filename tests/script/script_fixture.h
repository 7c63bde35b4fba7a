// The scripts through the program: the headless program with COM1 on the
// in-memory line whose far end plays the host, the main loop's receive
// path installed as the scripts' one, error boxes read and answered.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/terminal_window.h"
#include "platform/console.h"
#include "platform/idle.h"
#include "rig/program.h"
#include "rig/rig.h"
#include "script/script.h"
#include "term/linebuf.h"

namespace scripttest {

class ScriptProgram : public ::testing::Test {
protected:
    void SetUp() override {
        script_hooks().show_received = main_receive_byte;
        script_hooks().clear_screen = terminal_clear_screen;
        platform::set_idle_hook([this](uint64_t d) { idle(d); });
    }
    void TearDown() override { platform::set_idle_hook(nullptr); }

    // An error box on screen: its text row recorded and Ok pressed.
    void idle(uint64_t deadline) {
        const int r = rig::find_row(" Error ");
        if (r >= 0 && !platform::console().key_waiting()) {
            boxes.push_back(trimmed(rig::row_text(r + 3)));
            rig::press({13, platform::scan::Enter});
            return;
        }
        if (far().pending_actions() > 0 || deadline != platform::kForever) {
            far().idle(deadline);
            return;
        }
        if (++dry > 20) {
            ADD_FAILURE() << "input ran dry";
            std::abort();
        }
        rig::press({27, platform::scan::Esc});
    }
    static std::string trimmed(std::string s) {
        const auto keep = [](char c) { return c != ' ' && c != '\xb3' && c != '\xba'; };
        size_t a = 0, b = s.size();
        while (a < b && !keep(s[a])) ++a;
        while (b > a && !keep(s[b - 1])) --b;
        return s.substr(a, b - a);
    }
    // Everything the line buffer holds, lines joined with "|".
    static std::string linebuf() {
        std::string all;
        for (int v = 0; v < 200; ++v) {
            int n = 0;
            const char* t = lb_line_text(v, &n);
            if (n > 0) all += std::string(t, static_cast<size_t>(n)) + "|";
        }
        return all;
    }
    int run(const std::string& text, const std::string& name = "t.srp") {
        program.dir().write(name, text);
        return script_run(program.dir().file(name).c_str());
    }
    serial::MemoryFar& far() { return program.far(); }

    rig::Program program;
    std::vector<std::string> boxes;
    int dry = 0;
};

}  // namespace scripttest
