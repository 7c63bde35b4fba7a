// SIGUSR1, SIGTERM or SIGHUP while the real program receives a Ymodem file
// from lrzsz: the transfer ends as cancelled through its normal end (Ymodem
// removes the partial file), the terminal is put back, standard error says
// so, and the process ends by that signal. (SIGUSR1 once killed it
// mid-transfer; all three left the partial file without a word.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/e2e_common.h"
#include "e2e/peer_line.h"
#include "e2e/tmux.h"
#include "linesim/linesim.h"
#include "rig/tempdir.h"

namespace {

long long file_size(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

std::string pane_value(e2e::Tmux& tm, const char* format) {
    std::string v = e2e::run("tmux -L " + tm.session() + " display-message -p -t " + tm.session() + " '" + format + "'");
    while (!v.empty() && (v.back() == '\n' || v.back() == ' ')) v.pop_back();
    return v;
}

TEST(SignalTransferE2E, ASignalCancelsTheTransferThenEndsTheProgram) {
    const struct {
        const char* name;
        int sig;
    } cases[] = {{"SIGUSR1", SIGUSR1}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    signal(SIGPIPE, SIG_IGN);  // the relay may write to a peer that has gone
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig::TempDir dir, peer_dir;
        ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(dir));
        peer_dir.write("big.bin", std::string(1 << 20, 'x'));
        e2e::PeerLine line;
        line.config.baud = 115200;  // about 90 s for the file: it is under way when the signal comes
        // A shell runs the program and writes down how it ended (128 + the
        // signal that ended it).
        dir.write("run.sh", e2e::korvex() + " /s --com1=" + line.pty.slave_path() + "\necho $? > ended\n");
        e2e::Tmux tm("sh run.sh", dir.path(), "HOME=" + dir.path() + " XDG_DATA_HOME=" + dir.path() + "/xdg ");
        ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
        ASSERT_NO_FATAL_FAILURE(e2e::open_ymodem_receive(tm));
        pid_t sb = line.start({"sz", "--ymodem", "-q", "big.bin"}, peer_dir.path());
        tm.keys("Enter");
        // Under way: part of the file is on the disk.
        const std::string got = dir.file("big.bin");
        for (int i = 0; i < 300 && file_size(got) < 4096; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_GE(file_size(got), 4096) << tm.screen();
        const std::string shell = pane_value(tm, "#{pane_pid}");
        std::ifstream children_of_shell("/proc/" + shell + "/task/" + shell + "/children");
        std::string children;
        std::getline(children_of_shell, children);
        const pid_t pid = static_cast<pid_t>(std::stol(children));
        ASSERT_EQ(kill(pid, c.sig), 0);
        ASSERT_TRUE(tm.wait_exit(30000)) << tm.screen();
        EXPECT_EQ(dir.read("ended"), std::to_string(128 + c.sig) + "\n");
        const std::string screen = e2e::run("tmux -L " + tm.session() + " capture-pane -p -S -100 -t " + tm.session());
        EXPECT_NE(screen.find(std::string("korvex: ") + c.name + " during a file transfer: the transfer was cancelled"),
                  std::string::npos)
            << screen;
        EXPECT_NE(screen.find("korvex: Transfer cancelled"), std::string::npos) << screen;
        // Ymodem's rule for a cancelled file: it goes.
        EXPECT_EQ(file_size(got), -1);
        linesim::wait_child(sb, 10000);
    }
}

}  // namespace
