// Host mode in the real program, answering calls on the built-in modem's
// listening port, with Debian's telnet client as the caller: the log-on,
// list, move with and without the change-directory password, a page and a
// chat with the operator, goodbye; downloads to rx and C-Kermit and an
// upload from sz; four wrong passwords and a caller who drops mid-download;
// the next caller is served after each; Alt-M leaves.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "e2e/e2e_common.h"
#include "e2e/telnet_caller.h"
#include "e2e/tmux.h"
#include "rig/net.h"
#include "rig/tempdir.h"

namespace {

constexpr const char* kMenu = "Enter selection (C,D,G,H,L,M,U): ";

bool have(const char* program) {
    const std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

int free_port() {
    int port = 0;
    const int fd = rig::listen_loopback(&port);
    close(fd);
    return port;
}

void put_text(FILE* f, long at, const std::string& text, size_t width) {
    std::fseek(f, at, SEEK_SET);
    std::string field = text;
    field.resize(width, '\0');
    std::fwrite(field.data(), 1, width, f);
}

// The host settings in the setup file: the path, the two passwords, and
// passwords on.
void set_host(const rig::TempDir& dir, const std::string& path) {
    FILE* f = std::fopen(dir.file("kxsetup.dat").c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    put_text(f, 1517, path, 81);
    put_text(f, 1598, "letmein", 11);
    put_text(f, 1609, "cdpass", 11);
    std::fseek(f, 1620, SEEK_SET);
    std::fputc(1, f);  // use passwords
    std::fputc(1, f);  // allow uploads
    std::fclose(f);
}

std::string pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>(seed >> 16);
    }
    return s;
}

class HostE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have("telnet")) GTEST_SKIP() << "telnet is not installed";
        e2e::prepare_setup(dir);
        files = dir.path() + "/files";
        mkdir(files.c_str(), 0755);
        mkdir((files + "/SUB").c_str(), 0755);
        dir.write("files/README.TXT", "read me\r\n");
        dir.write("HOSTMSG.TXT", "Welcome to the Korvex test board\n");
        set_host(dir, files);
        port = free_port();
        tm = std::make_unique<e2e::Tmux>(
            e2e::korvex() + " /s /m --com1=modem:listen=" + std::to_string(port), dir.path(),
            "HOME=" + dir.path() + " ");
        ASSERT_TRUE(tm->wait_for("Host Mode  Alt-M to exit")) << tm->screen();
        ASSERT_TRUE(tm->wait_for("Waiting for ca", 15000)) << tm->screen();
    }
    void TearDown() override {
        if (!tm) return;
        // Alt-M leaves host mode (and would start it again once it is off).
        if (tm->screen().find("Host Mode  Alt-M to exit") != std::string::npos) {
            tm->keys("M-m");
            tm->wait_gone("Host Mode  Alt-M to exit");
        }
        tm->quit();
        tm->wait_exit(3000);
    }
    // A caller who logs on with the password given.
    std::unique_ptr<e2e::TelnetCaller> log_on(const std::string& password) {
        auto c = std::make_unique<e2e::TelnetCaller>(port);
        EXPECT_TRUE(c->wait_for("Enter Password: ", 15000)) << c->all() << tm->screen();
        c->send(password + "\r");
        return c;
    }
    void goodbye(e2e::TelnetCaller& c) {
        c.send("G\r");
        ASSERT_TRUE(c.wait_for("Are you sure? (Y/N): ")) << c.all();
        c.send("Y\r");
        ASSERT_TRUE(c.wait_for("Goodbye!")) << c.all();
        EXPECT_TRUE(c.exited(10000)) << "hung up after goodbye";
        ASSERT_TRUE(tm->wait_for("Waiting for ca", 15000)) << tm->screen();
    }

    rig::TempDir dir;
    std::string files;
    int port = 0;
    std::unique_ptr<e2e::Tmux> tm;
};

TEST_F(HostE2E, ACallerListsMovesChatsAndSaysGoodbyeAndTheNextIsServed) {
    {
        auto c = log_on("wrong");
        ASSERT_TRUE(c->wait_for("Enter Password: ")) << c->all();
        c->send("LETMEIN\r");
        ASSERT_TRUE(c->wait_for("Welcome to the Korvex test board")) << c->all();
        ASSERT_TRUE(c->wait_for(kMenu)) << c->all();
        EXPECT_TRUE(tm->wait_for("User on-line")) << tm->screen();
        EXPECT_EQ(tm->screen().find("LETMEIN"), std::string::npos);
        c->send("L\r");
        ASSERT_TRUE(c->wait_for("->")) << c->all();
        c->send("\r");
        ASSERT_TRUE(c->wait_for("README.TXT")) << c->all();
        ASSERT_TRUE(c->wait_for(kMenu)) << c->all();
        c->send("M\r");
        ASSERT_TRUE(c->wait_for("not available to you.")) << c->all();
        // A page answered by the operator, a line each way.
        c->send("C\r");
        ASSERT_TRUE(c->wait_for("Paging operator...")) << c->all();
        tm->text("x");
        ASSERT_TRUE(c->wait_for("Press Esc to terminate.")) << c->all();
        ASSERT_TRUE(tm->wait_for("\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90")) << tm->screen();  // the separator
        tm->text("hello caller");
        tm->keys("Enter");
        ASSERT_TRUE(c->wait_for("hello caller")) << c->all();
        c->send("hi operator\r");
        ASSERT_TRUE(tm->wait_for("hi operator")) << tm->screen();
        c->send("\x1b");
        ASSERT_TRUE(c->wait_for("Leaving Chat mode.")) << c->all();
        ASSERT_TRUE(c->wait_for(kMenu)) << c->all();
        goodbye(*c);
    }
    {
        // The change-directory password: down and back, never above.
        auto c = log_on("cdpass");
        ASSERT_TRUE(c->wait_for(kMenu)) << c->all();
        c->send("M\r");
        ASSERT_TRUE(c->wait_for("Change path to: ")) << c->all();
        c->send("SUB\r");
        ASSERT_TRUE(c->wait_for(kMenu)) << c->all();
        c->send("M\r");
        ASSERT_TRUE(c->wait_for("/SUB\r\n Change path to: ")) << c->all();
        c->send("..\r");
        ASSERT_TRUE(c->wait_for(kMenu)) << c->all();
        c->send("M\r");
        ASSERT_TRUE(c->wait_for(" Change path to: ")) << c->all();
        c->send("..\r");
        ASSERT_TRUE(c->wait_for("Path does not exist.")) << c->all();
        goodbye(*c);
    }
    {
        // Four wrong passwords.
        auto c = log_on("a");
        for (const char* p : {"b", "c", "d"}) {
            ASSERT_TRUE(c->wait_for("Enter Password: ")) << c->all();
            c->send(std::string(p) + "\r");
        }
        ASSERT_TRUE(c->wait_for("Access denied.")) << c->all();
        EXPECT_TRUE(c->exited(10000));
        ASSERT_TRUE(tm->wait_for("Waiting for ca", 15000)) << tm->screen();
    }
    // The operator's Alt-M while waiting: host mode ends, the menu bar is back.
    tm->keys("M-m");
    EXPECT_TRUE(tm->wait_gone("Host Mode  Alt-M to exit")) << tm->screen();
    EXPECT_TRUE(tm->wait_for("Connect")) << tm->screen();
}

TEST_F(HostE2E, DownloadsToRxAndKermitUploadFromSzAndADropMidDownload) {
    if (!have("rx") || !have("sz") || !have("kermit")) GTEST_SKIP() << "lrzsz or C-Kermit is missing";
    const std::string big = pattern(60000, 7);
    dir.write("files/BIG.BIN", big);
    rig::TempDir theirs;
    {
        auto c = log_on("letmein");
        ASSERT_TRUE(c->wait_for(kMenu)) << c->all();
        // Xmodem to rx.
        c->send("D\r");
        ASSERT_TRUE(c->wait_for("Filename: ")) << c->all();
        c->send("big.bin\r");
        ASSERT_TRUE(c->wait_for("or Esc to cancel: ")) << c->all();
        c->send("2\r");
        ASSERT_TRUE(c->wait_for("Begin your Xmodem receive now.")) << c->all();
        ASSERT_TRUE(c->wait_for("Press Ctrl-X several times to cancel.\r\n")) << c->all();
        EXPECT_EQ(c->run_on_terminal({"rx", "-q", "xm.bin"}, theirs.path()), 0);
        ASSERT_TRUE(c->wait_for("Xmodem transfer completed.")) << c->all() << "\n" << tm->screen();
        // Xmodem pads the last block.
        const std::string got = theirs.read("xm.bin");
        ASSERT_GE(got.size(), big.size());
        EXPECT_EQ(got.substr(0, big.size()), big);
        ASSERT_TRUE(c->wait_for(kMenu)) << c->all();
        // Kermit to C-Kermit.
        c->send("D\r");
        ASSERT_TRUE(c->wait_for("Filename: ")) << c->all();
        c->send("BIG.BIN\r");
        ASSERT_TRUE(c->wait_for("or Esc to cancel: ")) << c->all();
        c->send("8\r");
        ASSERT_TRUE(c->wait_for("Begin your Kermit/SuperKermit receive now.")) << c->all();
        theirs.write("peer.ksc", "set delay 0\nset file type binary\nreceive\nexit\n");
        EXPECT_EQ(c->run_on_terminal({"kermit", "peer.ksc", "-Y", "-q"}, theirs.path()), 0);
        EXPECT_EQ(theirs.read("big.bin").size() + theirs.read("BIG.BIN").size(), big.size());
        ASSERT_TRUE(c->wait_for(kMenu, 20000)) << c->all();
        // Ymodem from sz, under a name that is taken: a new name, the old file kept.
        theirs.write("README.TXT", "an upload\n");
        c->send("U\r");
        ASSERT_TRUE(c->wait_for("or Esc to cancel: ")) << c->all();
        c->send("5\r");
        ASSERT_TRUE(c->wait_for("Press Ctrl-X several times to cancel.\r\n")) << c->all();
        EXPECT_EQ(c->run_on_terminal({"sz", "-q", "--ymodem", "README.TXT"}, theirs.path()), 0);
        ASSERT_TRUE(c->wait_for("Ymodem transfer completed.")) << c->all();
        ASSERT_TRUE(c->wait_for("stored as README-1.TXT")) << c->all();
        EXPECT_EQ(dir.read("files/README.TXT"), "read me\r\n");
        EXPECT_EQ(dir.read("files/README-1.TXT"), "an upload\n");
        ASSERT_TRUE(c->wait_for(kMenu)) << c->all();
        // A caller who drops mid-download.
        c->send("D\r");
        ASSERT_TRUE(c->wait_for("Filename: ")) << c->all();
        c->send("BIG.BIN\r");
        ASSERT_TRUE(c->wait_for("or Esc to cancel: ")) << c->all();
        c->send("4\r");
        ASSERT_TRUE(c->wait_for("Press Ctrl-X several times to cancel.\r\n")) << c->all();
        c->send("C");  // the receiver's start
        usleep(300000);
        c->kill();
    }
    ASSERT_TRUE(tm->wait_for("Waiting for ca", 60000)) << tm->screen();
    auto next = log_on("letmein");
    ASSERT_TRUE(next->wait_for(kMenu)) << next->all();
    goodbye(*next);
}

TEST_F(HostE2E, ACallerWhoNeverAnswersIsHungUpAndTheNextIsServed) {
    {
        e2e::TelnetCaller c(port);
        ASSERT_TRUE(c.wait_for("Enter Password: ", 15000)) << c.all();
        // Nothing typed: after 120 seconds the prompt gives up.
        ASSERT_TRUE(c.wait_for("Access denied.", 135000)) << c.all();
        EXPECT_TRUE(c.exited(10000)) << "hung up";
    }
    ASSERT_TRUE(tm->wait_for("Waiting for ca", 15000)) << tm->screen();
    auto next = log_on("letmein");
    ASSERT_TRUE(next->wait_for(kMenu)) << next->all();
    goodbye(*next);
}

}  // namespace
