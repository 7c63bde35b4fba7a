/*
 * Puts a directory into the state the terminal tests start from and steers the program through its
 * boxes with Tmux. The steps that open a box wait for its text before going on, so a failure stops
 * where the screen first went wrong and prints that screen. prepare_setup must run before
 * set_redial, which edits the setup file that the first run leaves. An ASSERT in a helper returns
 * only from that helper, hence ASSERT_NO_FATAL_FAILURE around nested calls.
 */
#include "e2e/e2e_common.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace e2e {

std::string korvex() { return std::string(KX_BUILD_DIR) + "/korvex"; }

void ship_data(const rig::TempDir& dir) {
    namespace fs = std::filesystem;
    // copy_file reports an error when the target exists, so ship into a given directory just once.
    for (const auto& e : fs::directory_iterator(std::string(KX_SOURCE_DIR) + "/data"))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir.file(e.path().filename().string()));
}

void answer_first_run(Tmux& tm) {
    ASSERT_TRUE(tm.wait_for("(C)olor")) << tm.screen();
    tm.text("c");
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("Please Specify the modem COM port:")) << tm.screen();
    tm.keys("Enter");
    // Plain text: the TTY these tests were written for.
    ASSERT_NO_FATAL_FAILURE(answer_line_use(tm, 2));
}

void answer_line_use(Tmux& tm, int choice) {
    ASSERT_TRUE(tm.wait_for("What will you talk to on this port?")) << tm.screen();
    for (int i = 0; i < choice; ++i) tm.keys("Down");
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_gone("What will you talk to on this port?")) << tm.screen();
}

void open_line_settings(Tmux& tm) {
    tm.keys("M-s");
    ASSERT_TRUE(tm.wait_for("Line Settings...")) << tm.screen();
    tm.text("l");
    ASSERT_TRUE(tm.wait_for("Baud Rate")) << tm.screen();
}

void open_ymodem_receive(Tmux& tm) {
    tm.keys("M-f");
    ASSERT_TRUE(tm.wait_for("Receive File")) << tm.screen();
    tm.text("r");
    ASSERT_TRUE(tm.wait_for("Ymodem-G")) << tm.screen();
    tm.text("y");
    ASSERT_TRUE(tm.wait_for("Ymodem Receive")) << tm.screen();
}

void prepare_setup(const rig::TempDir& dir) {
    ship_data(dir);
    Tmux first(korvex() + " /s --com1=/dev/null-none", dir.path(), "HOME=" + dir.path() + " ");
    ASSERT_NO_FATAL_FAILURE(answer_first_run(first));
    // The device named above cannot be opened, so this box comes up and must be dismissed before
    // quitting.
    ASSERT_TRUE(first.wait_for("Invalid COM port")) << first.screen();
    first.keys("Enter");
    first.quit();
    ASSERT_TRUE(first.wait_exit()) << first.screen();
}

void set_redial(const rig::TempDir& dir, bool on) {
    // "r+b" changes the file in place and never creates it.
    FILE* f = std::fopen(dir.file("kxsetup.dat").c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 15, SEEK_SET);
    std::fputc(on ? 1 : 0, f);
    std::fclose(f);
}

}  // namespace e2e
