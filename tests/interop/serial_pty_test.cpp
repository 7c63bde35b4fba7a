// A pty whose other end is a real program (socat running a shell): bytes
// both ways, the exclusive open, and a far end that goes away.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "rig/net.h"
#include "platform/clock.h"
#include "platform/idle.h"
#include "rig/real_line_test.h"
#include "rig/rig.h"
#include "rig/tempdir.h"
#include "serial/com.h"
#include "serial/port_map.h"
#include "serial/tty_device.h"

namespace {

bool wait_for(const std::function<bool()>& ok, int ms) { return rig::wait_for(ok, ms, 10); }

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Threads of this process now.
int thread_count() {
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// socat makes a pty, links its slave at dir/tty, and runs a shell script on
// the master side once the slave is opened.
class SocatPty : public rig::RealLineTest {
protected:
    void TearDown() override {
        RealLineTest::TearDown();
        com_set_port_spec(1, "");
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string tty() const { return dir_.file("tty"); }
    void start(const std::string& script) {
        std::string pty = "PTY,link=" + tty() + ",rawer,wait-slave";
        std::string exec = "SYSTEM:" + script;
        pid_ = fork();
        if (pid_ == 0) {
            execlp("socat", "socat", pty.c_str(), exec.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_TRUE(wait_for([&] { return access(tty().c_str(), F_OK) == 0; }, 5000));
        com_set_port_spec(1, tty());
    }
    std::string receive_until(const std::string& want, int ms = 5000) {
        std::string got;
        wait_for([&] {
            while (com_rx_count() > 0) got.push_back(static_cast<char>(com_getc()));
            return got.find(want) != std::string::npos;
        }, ms);
        return got;
    }
    rig::TempDir dir_;
    pid_t pid_ = -1;
};

TEST_F(SocatPty, BytesBothWaysAndFarEndGoingAway) {
    std::string got_file = dir_.file("got");
    start("'printf READY; head -c 256 > " + got_file + "; printf DONE'");
    const int threads = thread_count();
    ASSERT_EQ(com_open(1, 'N', 1, 8, 1152, 0, 0, 3, 0), 0);
    EXPECT_EQ(thread_count(), threads + 1) << "the line's reader thread";
    EXPECT_EQ(com_carrier(), 1) << "a pty has no DCD: on";
    EXPECT_EQ(com_cts(), 1);
    EXPECT_NE(receive_until("READY").find("READY"), std::string::npos);

    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    EXPECT_EQ(com_write(reinterpret_cast<const uint8_t*>(all.data()), 256), 256);
    EXPECT_NE(receive_until("DONE").find("DONE"), std::string::npos);
    EXPECT_EQ(slurp(got_file), all);

    // The script has ended, socat closes the master: carrier goes off and
    // the reader thread stops instead of spinning on the hang-up.
    ASSERT_TRUE(wait_for([] { return com_carrier() == 0; }, 5000));
    EXPECT_TRUE(wait_for([&] { return thread_count() == threads; }, 5000))
        << "the reader thread has ended";
    EXPECT_EQ(com_putc('x'), 0) << "writing to a line that is gone loses the byte";
    com_close();
}

TEST_F(SocatPty, SecondOpenIsRefusedWithThree) {
    start("'sleep 5'");
    ASSERT_EQ(com_open(1, 'N', 1, 8, 96, 0, 0, 3, 0), 0);
    auto other = serial::make_tty_device(tty());
    EXPECT_EQ(other->open(serial::LineParams{}), 3);
    // Another process locking the device the usual way is refused too.
    std::string cmd = "flock -n " + tty() + " true";
    EXPECT_NE(std::system(cmd.c_str()), 0);
    com_close();
    EXPECT_EQ(com_open(1, 'N', 1, 8, 96, 0, 0, 3, 0), 0) << "reopen after close";
}

TEST_F(SocatPty, CloseAndReopenKeepsThePeer) {
    // Reconfiguring (close, open with other settings) must not hang up the
    // program on the far end.
    start("'head -c 2; printf OK'");
    ASSERT_EQ(com_open(1, 'E', 1, 7, 24, 0, 0, 3, 0), 0);
    com_close();
    ASSERT_EQ(com_open(1, 'N', 1, 8, 96, 0, 0, 3, 0), 0);
    EXPECT_EQ(com_puts("ab"), 2);
    EXPECT_NE(receive_until("OK").find("OK"), std::string::npos);
}

}  // namespace
