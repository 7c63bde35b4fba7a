// The real program in tmux running scripts from Connect > Run Script...: a
// log-on to a real telnet server with a command and a Ymodem download from
// sz; GOTO loops that never wait, stopped with Esc; IN while the host
// floods. And F1 sending the macro set and saved in Setup > Macro Keys.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_common.h"
#include "e2e/tmux.h"
#include "rig/net.h"
#include "rig/pty_peer.h"
#include "rig/telnet_server.h"
#include "rig/tempdir.h"

namespace {

using e2e::korvex;

std::string pattern(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 2463534242u;
    for (auto& c : s) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

// Connect > Run Script..., the file's name typed into the file dialog.
void run_script(e2e::Tmux& tm, const std::string& name) {
    tm.keys("M-c");
    ASSERT_TRUE(tm.wait_for("Run Script...")) << tm.screen();
    tm.text("r");
    ASSERT_TRUE(tm.wait_for("File Name:")) << tm.screen();
    tm.text(name);
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_gone("File Name:")) << tm.screen();
}

// The program on a pty line, after a first run left a setup file.
struct PtyProgram {
    rig::TempDir dir;
    rig::PtyPeer peer;
    std::unique_ptr<e2e::Tmux> tm;
    void start() {
        tm = std::make_unique<e2e::Tmux>(korvex() + " /s --com1=" + peer.slave_path(), dir.path(),
                                         "HOME=" + dir.path() + " ");
        ASSERT_TRUE(tm->wait_for("Alt-H for help")) << tm->screen();
        peer.receive(300);  // the modem's set-up string
    }
};

TEST(ScriptE2E, RunScriptLogsInToATelnetServerRunsACommandAndReceivesAFileWithYmodem) {
    if (!rig::TelnetServer::available()) GTEST_SKIP() << "telnetd is not installed";
    if (access("/usr/bin/sz", X_OK) != 0) GTEST_SKIP() << "lrzsz is not installed";
    rig::TempDir dir, host_dir;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(dir));
    const std::string file = pattern(40000);
    host_dir.write("kx-e2e.bin", file);
    std::filesystem::copy_file(std::string(KX_SOURCE_DIR) + "/tests/e2e/scripts/telnet_login.srp",
                               dir.file("telnet_login.srp"));
    // The login prompt is held back until the script runs (the terminal
    // would show it, and the script wait for it in vain, as with a user who
    // starts the script late).
    const std::string gate = host_dir.file("go");
    rig::TelnetServer server("cd " + host_dir.path() + " && exec /bin/sh -i",
                             "while [ ! -e " + gate + " ]; do sleep 0.02; done");
    ASSERT_TRUE(server.start());
    e2e::Tmux tm(korvex() + " /s --com1=telnet:127.0.0.1:" + std::to_string(server.port()), dir.path(),
                 "HOME=" + dir.path() + " ");
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    ASSERT_NO_FATAL_FAILURE(run_script(tm, "telnet_login.srp"));
    host_dir.write("go", "");

    ASSERT_TRUE(tm.wait_for("Script done", 20000)) << tm.screen();
    EXPECT_EQ(server.logins(), std::vector<std::string>{"guest"});
    EXPECT_TRUE(dir.read("kx-e2e.bin") == file) << dir.read("kx-e2e.bin").size() << " bytes";
    // What the host said shows where the terminal's cursor was (not at the
    // file dialog's field), and the terminal goes on below the script's
    // last words.
    tm.text("echo kx-$((2*3))-after");
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("kx-6-after")) << tm.screen();
    const std::string screen = tm.screen();
    const size_t login = screen.find("\nlogin: guest\n$ echo script-$((6*7))\nscript-42\n");
    const size_t done = screen.find("Logged in and received kx-e2e.bin.");
    EXPECT_NE(login, std::string::npos) << screen;
    EXPECT_LT(login, done) << screen;
    EXPECT_LT(done, screen.find("\nkx-6-after")) << screen;
    tm.quit();
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}

// Set 1's F1 typed into the Macro Keys dialog and saved: F1 on the terminal
// sends it (its escape turned into a carriage return), and after a new
// start under VT102, whose keypad owns no F-key, still does.
TEST(ScriptE2E, F1SendsTheMacroSetInMacroKeysAlsoAfterARestartInVt102) {
    PtyProgram p;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(p.dir));
    ASSERT_NO_FATAL_FAILURE(p.start());
    e2e::Tmux& tm = *p.tm;
    tm.keys("M-s");
    ASSERT_TRUE(tm.wait_for("Macro Keys")) << tm.screen();
    tm.text("k");
    ASSERT_TRUE(tm.wait_for("Set 1...")) << tm.screen();
    tm.text("1");
    ASSERT_TRUE(tm.wait_for(" Macro Keys - Set 1 ")) << tm.screen();
    tm.text("kx-macro one\\r");
    tm.keys("M-s");
    ASSERT_TRUE(rig::wait_for([&] { return p.dir.read("kxsetup.dat").find("kx-macro one\\r") != std::string::npos; },
                              5000, 20))
        << tm.screen();
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_gone(" Macro Keys - Set 1 ")) << tm.screen();
    tm.keys("F1");
    EXPECT_EQ(p.peer.receive(3000, "\r"), "kx-macro one\r");
    tm.quit();
    ASSERT_TRUE(tm.wait_exit()) << tm.screen();

    FILE* f = std::fopen(p.dir.file("kxsetup.dat").c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 286, SEEK_SET);  // the emulation: VT102
    std::fputc(4, f);
    std::fclose(f);
    ASSERT_NO_FATAL_FAILURE(p.start());
    ASSERT_TRUE(p.tm->wait_for("VT102")) << p.tm->screen();
    p.tm->keys("F1");
    EXPECT_EQ(p.peer.receive(3000, "\r"), "kx-macro one\r");
    p.tm->quit();
    EXPECT_TRUE(p.tm->wait_exit()) << p.tm->screen();
}

// A GOTO loop that never waits, with and without output: the screen shows
// what it writes while it runs, Esc stops it, and the terminal is live
// again both ways.
TEST(ScriptE2E, EscStopsAGotoLoopThatNeverWaitsAndTheTerminalGoesOn) {
    PtyProgram p;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(p.dir));
    p.dir.write("spin.srp", "top:\nECHO \"spinning\"\nGOTO top:\n");
    p.dir.write("tight.srp", "a:\nGOTO a:\n");
    ASSERT_NO_FATAL_FAILURE(p.start());
    e2e::Tmux& tm = *p.tm;
    for (const char* script : {"spin.srp", "tight.srp"}) {
        SCOPED_TRACE(script);
        ASSERT_NO_FATAL_FAILURE(run_script(tm, script));
        ASSERT_TRUE(tm.wait_for("Running script")) << tm.screen();
        if (std::string(script) == "spin.srp") {
            EXPECT_TRUE(tm.wait_for("spinning\nspinning\n")) << tm.screen();
        }
        usleep(300000);
        EXPECT_NE(tm.screen().find("Running script"), std::string::npos) << tm.screen();
        tm.keys("Escape");
        EXPECT_TRUE(tm.wait_for("Script stopped")) << tm.screen();
        const std::string mark = std::string("after-") + script;
        p.peer.send(mark + "\r\n");
        EXPECT_TRUE(tm.wait_for(mark)) << tm.screen();
        tm.text("typed");
        EXPECT_EQ(p.peer.receive(3000, "typed"), "typed");
    }
    tm.quit();
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}

// The host floods while IN waits: Esc still ends the wait, and a text that
// comes at the end of a flood is still found and answered.
TEST(ScriptE2E, InWhileTheHostFloods) {
    PtyProgram p;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(p.dir));
    p.dir.write("never.srp", "IN \"kx-never\" 60\n");
    p.dir.write("mark.srp", "IN \"kx-mark\" 60\nOUT \"got-mark\\r\"\n");
    ASSERT_NO_FATAL_FAILURE(p.start());
    e2e::Tmux& tm = *p.tm;
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        const std::string chunk = "flood flood flood 0123456789 flood flood flood flood flood\r\n";
        while (flooding) {
            if (write(p.peer.master_fd(), chunk.data(), chunk.size()) < 0) {
                pollfd w{p.peer.master_fd(), POLLOUT, 0};
                poll(&w, 1, 10);
            }
        }
    });
    ASSERT_NO_FATAL_FAILURE(run_script(tm, "never.srp"));
    EXPECT_TRUE(tm.wait_for("flood 0123456789")) << tm.screen();
    usleep(500000);
    tm.keys("Escape");
    EXPECT_TRUE(tm.wait_for("Terminated by User")) << tm.screen();
    tm.keys("Enter");
    EXPECT_TRUE(tm.wait_for("Script failed")) << tm.screen();

    ASSERT_NO_FATAL_FAILURE(run_script(tm, "mark.srp"));
    usleep(500000);
    flooding = false;
    flood.join();
    p.peer.send("kx-mark");
    EXPECT_NE(p.peer.receive(5000, "got-mark\r").find("got-mark\r"), std::string::npos) << tm.screen();
    EXPECT_TRUE(tm.wait_for("Script done")) << tm.screen();
    tm.quit();
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}

}  // namespace
