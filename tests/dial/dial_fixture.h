// The dialer tests' program: the headless program with COM1 on the
// in-memory line, and on its far end a scripted Hayes modem that echoes what
// it is sent and answers each dial command with the next of its answers.
// Keys arrive at virtual times; a wait for ever with nothing left to happen
// gets Esc (and counts as running dry) so a wrong expectation cannot hang.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/idle.h"
#include "rig/program.h"
#include "rig/rig.h"
#include "settings/setup.h"

namespace dialtest {

class ScriptedModem {
public:
    explicit ScriptedModem(serial::MemoryFar& far) : far_(far) {}
    // A fresh modem on the line (after far.reset()).
    void install() {
        answers.clear();
        echo = true;
        dials = 0;
        commands.clear();
        reconfigures_at_answer = -1;
        line_.clear();
        far_.on_byte([this](uint8_t b) { take(b); });
    }
    // What the modem answers to the first, second, ... dial command; past
    // the end, the last one. "" says nothing.
    std::vector<std::string> answers;
    bool echo = true;
    uint64_t answer_after_ms = 3000;
    int dials = 0;
    std::vector<std::string> commands;  // each command line, without its CR
    int reconfigures_at_answer = -1;    // the line's parameter changes when it answered

private:
    void take(uint8_t b) {
        if (echo) far_.after(1, [this, b] { far_.send(&b, 1); });
        if (b != 13) {
            line_.push_back(static_cast<char>(b));
            return;
        }
        const std::string cmd = line_.substr(line_.rfind("AT") == std::string::npos ? 0 : line_.rfind("AT"));
        commands.push_back(line_);
        line_.clear();
        if (cmd.rfind("ATD", 0) == 0) {
            ++dials;
            if (answers.empty()) return;
            const std::string a = answers[std::min(answers.size(), static_cast<size_t>(dials)) - 1];
            if (a.empty()) return;
            far_.after(answer_after_ms, [this, a] {
                reconfigures_at_answer = far_.reconfigures();
                far_.send(a);
            });
        } else if (cmd.rfind("AT", 0) == 0) {
            far_.after(50, [this] { far_.send("\r\nOK\r\n"); });
        }
    }
    serial::MemoryFar& far_;
    std::string line_;
};

class DialTest : public ::testing::Test {
protected:
    void SetUp() override {
        far().reset();
        modem.install();
        set(live().dial_prefix, "ATDT");
        set(live().init_string, "ATZ");
        set(live().hangup_string, "ATH0");
        set(live().answer_string, "ATA");
        live().redial_on_busy = 0;
        live().autobaud = 0;
        platform::set_idle_hook([this](uint64_t deadline) { idle(deadline); });
    }
    void TearDown() override { platform::set_idle_hook(nullptr); }

    void idle(uint64_t deadline) {
        for (const std::string& w : watch)
            if (rig::find_row(w) >= 0) seen.insert(w);
        if (far().pending_actions() > 0 || deadline != platform::kForever) {
            far().idle(deadline);
            return;
        }
        if (++ran_dry > 20) {
            ADD_FAILURE() << "input ran dry repeatedly";
            std::abort();
        }
        rig::press(rig::key(platform::scan::Esc));
    }
    // A key at a virtual time from now.
    void key_at(uint64_t ms, platform::Key k) {
        far().after(ms, [k] { rig::press(k); });
    }
    template <size_t N>
    static void set(char (&field)[N], const char* text) {
        std::snprintf(field, N, "%s", text);
    }
    bool saw(const std::string& text) const { return seen.count(text) > 0; }
    serial::MemoryFar& far() { return program.far(); }

    rig::Program program;
    ScriptedModem modem{program.far()};
    std::vector<std::string> watch;  // texts looked for on screen at every wait
    std::set<std::string> seen;
    int ran_dry = 0;
};

inline platform::Key esc() { return {27, platform::scan::Esc}; }
inline platform::Key enter() { return {13, platform::scan::Enter}; }

}  // namespace dialtest
