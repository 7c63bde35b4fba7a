// The real program and the process signals: suspended from an interactive
// shell and brought back with fg, and a write to a connection whose far end
// has closed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "e2e/e2e_common.h"
#include "e2e/tmux.h"
#include "rig/pty_peer.h"
#include "rig/tempdir.h"

namespace {

// The program started by the pane's shell: the shell's only child.
pid_t child_of(pid_t shell) {
    std::ifstream f("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
    pid_t pid = -1;
    f >> pid;
    return pid;
}

pid_t pane_pid(const std::string& session) {
    std::string out = e2e::run("tmux -L " + session + " display -p -t " + session + " '#{pane_pid}'");
    return static_cast<pid_t>(std::stol(out.empty() ? "-1" : out));
}

TEST(SuspendE2E, StopAndContinueRedrawsAndKeepsTheLine) {
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(dir));
    rig::PtyPeer peer;
    e2e::Tmux tm("bash --norc --noprofile -i", dir.path(), "HOME=" + dir.path() + " PS1='$ ' ");
    ASSERT_TRUE(tm.wait_for("$")) << tm.screen();
    tm.text(e2e::korvex() + " /s --com1=" + peer.slave_path());
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    pid_t pid = child_of(pane_pid(tm.session()));
    ASSERT_GT(pid, 0);

    kill(pid, SIGTSTP);
    // The shell has the terminal back, in its own modes: its job report shows.
    ASSERT_TRUE(tm.wait_for("Stopped")) << tm.screen();
    EXPECT_EQ(tm.screen().find("Alt-H for help"), std::string::npos) << tm.screen();
    tm.text("fg");
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    EXPECT_TRUE(tm.wait_gone("Stopped")) << tm.screen();

    // The line stayed open: both ways.
    peer.send("still here\r\n");
    ASSERT_TRUE(tm.wait_for("still here")) << tm.screen();
    tm.text("ok");
    std::string got = peer.receive(3000, "ok");
    EXPECT_EQ(got.substr(got.size() >= 2 ? got.size() - 2 : 0), "ok") << got;
    tm.quit();
    EXPECT_TRUE(tm.wait_for("$ ")) << tm.screen();
}

TEST(SuspendE2E, AWriteToAClosedConnectionDoesNotEndTheProgram) {
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(dir));
    int lfd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    listen(lfd, 1);
    socklen_t len = sizeof a;
    getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
    std::string spec = "tcp:127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    e2e::Tmux tm(e2e::korvex() + " /s --com1=" + spec, dir.path(), "HOME=" + dir.path() + " ");
    int fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    close(fd);  // the host goes; what we write next meets a reset, then EPIPE
    close(lfd);
    for (int i = 0; i < 5; ++i) {
        tm.text("typing to nobody ");
        usleep(100 * 1000);
    }
    EXPECT_TRUE(tm.running()) << tm.screen();
    tm.quit();
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}

}  // namespace
