// Host mode's tests: the headless program with COM1 on the in-memory line,
// and on its far end a modem that says OK to every AT command and a caller
// who answers the program's texts one step at a time. The call comes with
// ring() (carrier on, "CONNECT 9600"); the program's DTR drop hangs up.
// Once the steps are used up and nothing is scheduled, the operator presses
// Alt-M; a run that goes on for an hour of virtual time fails.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/context.h"
#include "host/host.h"
#include "platform/clock.h"
#include "platform/idle.h"
#include "rig/program.h"
#include "rig/rig.h"
#include "settings/setup.h"

namespace hosttest {

inline platform::Key enter() { return {13, platform::scan::Enter}; }
inline platform::Key esc() { return {27, platform::scan::Esc}; }

// When the program has sent `after` (since the last step), the caller
// sends `reply`; a step with key set presses the operator's key instead.
struct Step {
    std::string after;
    std::string reply;
    platform::Key key{};
    bool is_key = false;
};
inline Step says(std::string after, std::string reply) { return {std::move(after), std::move(reply)}; }
inline Step presses(std::string after, platform::Key k) { return {std::move(after), "", k, true}; }
// The caller hangs up (carrier drops) once `after` was sent.
inline Step drops(std::string after) { return {std::move(after), "\x01drop"}; }

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        far().reset();
        far().set_dcd(false);
        far().on_byte([this](uint8_t b) { take(b); });
        platform::set_idle_hook([this](uint64_t deadline) { idle(deadline); });
        files_dir = program.dir().path() + "/files";
        mkdir_p(files_dir);
        setup_block& l = live();
        set(l.host_path, files_dir.c_str());
        set(l.host_init_string, "ATS0=1V1X1&C1&D2");
        set(l.host_password, "secret");
        set(l.host_cd_password, "Mover");
        l.host_use_passwords = 1;
        l.host_allow_uploads = 1;
        l.host_lock_baud = l.host_lock_baud_index = 0;
        start_ms = platform::millis();
    }
    void TearDown() override { platform::set_idle_hook(nullptr); }

    static void mkdir_p(const std::string& dir) {
        const std::string cmd = "mkdir -p '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    template <size_t N>
    static void set(char (&field)[N], const char* text) {
        std::snprintf(field, N, "%s", text);
    }
    void put_file(const std::string& rel, const std::string& bytes) {
        FILE* f = std::fopen((files_dir + "/" + rel).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    // A call rings in `ms` from now: carrier on, the modem's CONNECT line.
    void ring(uint64_t ms = 1000, const std::string& connect = "\r\nRING\r\n\r\nCONNECT 9600\r\n") {
        far().after(ms, [this, connect] {
            far().set_dcd(true);
            on_line = true;
            ++calls;
            far().send(connect);
        });
    }
    // Runs host mode to its end; what was sent to callers is in `dialogue`
    // (everything since the last CONNECT), `all` holds every byte.
    void run_host() { host_run(); }

    void take(uint8_t b) {
        all.push_back(static_cast<char>(b));
        if (!on_line) {
            // The modem: OK to each command line.
            cmd.push_back(static_cast<char>(b));
            if (b == 13) {
                if (cmd.find("AT") != std::string::npos) {
                    ++modem_commands;
                    if (modem_answers) far().after(30, [this] { far().send("\r\nOK\r\n"); });
                }
                cmd.clear();
            }
            return;
        }
        dialogue.push_back(static_cast<char>(b));
        pending.push_back(static_cast<char>(b));
        if (next < steps.size() && pending.find(steps[next].after) != std::string::npos) {
            const Step s = steps[next++];
            pending.clear();
            baud_at_step.push_back(live().baud_code);
            far().after(20, [this, s] {
                if (s.is_key) {
                    rig::press(s.key);
                } else if (s.reply == "\x01drop") {
                    hang_up();
                } else {
                    far().send(s.reply);
                }
            });
        }
    }
    void hang_up() {
        on_line = false;
        far().set_dcd(false);
        far().send("\r\nNO CARRIER\r\n");
    }
    void idle(uint64_t deadline) {
        if (on_line && far().dtr_drops() > drops_seen) {
            drops_seen = far().dtr_drops();
            hang_up();
        }
        drops_seen = far().dtr_drops();
        for (const std::string& t : close_boxes)
            if (rig::find_row(t) >= 0) {
                seen_boxes.push_back(t);
                rig::press(enter());
            }
        for (const std::string& t : no_boxes)
            if (rig::find_row(t) >= 0) {
                seen_boxes.push_back(t);
                rig::press(rig::ch('n'));
            }
        if (platform::millis() - start_ms > limit_ms) {
            ADD_FAILURE() << "host mode ran for an hour of virtual time; sent:\n" << dialogue;
            std::abort();
        }
        if (far().pending_actions() == 0 && next >= steps.size() && !on_line && !left &&
            host::context().host.on && deadline - platform::millis() <= 250) {
            left = true;
            rig::press(rig::alt('m'));
        }
        far().idle(deadline == platform::kForever ? platform::millis() + 1000 : deadline);
    }
    serial::MemoryFar& far() { return program.far(); }
    bool said(const std::string& text) const { return dialogue.find(text) != std::string::npos; }
    size_t count_in_all(const std::string& text) const {
        size_t n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }
    size_t count(const std::string& text) const {
        size_t n = 0;
        for (size_t at = dialogue.find(text); at != std::string::npos; at = dialogue.find(text, at + 1)) ++n;
        return n;
    }

    rig::Program program;
    std::string files_dir;
    std::vector<Step> steps;
    size_t next = 0;
    std::string pending, dialogue, all, cmd;
    bool on_line = false, left = false, modem_answers = true;
    std::vector<int> baud_at_step;  // the live speed as each step fired
    int modem_commands = 0, drops_seen = 0, calls = 0;
    // Texts that, once on screen, get Enter (a box to close), or N (the
    // hang-up question answered No).
    std::vector<std::string> close_boxes, no_boxes, seen_boxes;
    uint64_t start_ms = 0;
    uint64_t limit_ms = 3600 * 1000ull;  // the virtual time a run may take
};

}  // namespace hosttest
