// A device that goes away and comes back at the same path: socat's pty
// linked at a path, ended (the link goes) and started again. The program
// waits on the path without work of its own, opens the new device with the
// live settings, and the session goes on; what comes back as no device is
// not opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app/context.h"
#include "interop/kermit_peer.h"
#include "xfer/context.h"
#include "xfer/protocols.h"
#include "app/line_watch.h"
#include "app/main_loop.h"
#include "platform/clock.h"
#include "platform/idle.h"
#include "rig/net.h"
#include "rig/program.h"
#include "rig/rig.h"
#include "rig/socat_link.h"
#include "serial/com.h"
#include "settings/conf.h"
#include "settings/setup.h"

namespace {

std::string status_area() { return rig::row_text(0, 42, 14); }

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class Replug : public ::testing::Test {
protected:
    void SetUp() override {
        platform::set_idle_hook(nullptr);
        platform::clock_use_real();
        link_ = program_.dir().file("tty");
        socat_.emplace(link_);
    }
    void TearDown() override {
        socat_.reset();
        com_close();
        com_set_port_spec(1, "");
    }
    // Main-loop passes until ok holds (at most 5 s).
    bool passes_until(const std::function<bool()>& ok) {
        return rig::wait_for([&] {
            program_.run();
            return ok();
        }, 5000, 5);
    }
    bool screen_has(const std::string& text) { return rig::find_row(text) >= 0; }

    rig::Program program_;
    std::string link_;
    std::optional<rig::SocatLink> socat_;
};

TEST_F(Replug, TheLineComesBackAtItsPathAndTheSessionGoesOn) {
    ASSERT_TRUE(socat_->start("'printf ONE; sleep 30'"));
    com_set_port_spec(1, link_);
    program_.reopen();
    ASSERT_TRUE(com_is_open());
    ASSERT_TRUE(passes_until([&] { return screen_has("ONE"); }));

    socat_->stop();
    ASSERT_TRUE(passes_until([] { return com_line_state() == LineState::Closed; }));
    EXPECT_EQ(status_area(), "Disconnected  ");
    EXPECT_TRUE(app::context().line_watch.replug.active());
    // While the device is away the loop finds nothing to do: it sleeps.
    program_.run();
    EXPECT_FALSE(main_pass());

    // Something that is no device appears there: not opened.
    { std::ofstream(link_) << "x"; }
    ASSERT_TRUE(passes_until([] { return status_area() == "Wrong device  "; }));
    EXPECT_EQ(com_line_state(), LineState::Closed);
    ASSERT_EQ(unlink(link_.c_str()), 0);

    const std::string got = program_.dir().file("got");
    ASSERT_TRUE(socat_->start("'printf TWO; head -c 5 > " + got + "; printf DONE; sleep 30'"));
    ASSERT_TRUE(passes_until([] { return com_line_state() == LineState::Open; }));
    EXPECT_EQ(status_area(), "Reconnected   ");
    EXPECT_FALSE(app::context().line_watch.replug.active());
    ASSERT_TRUE(passes_until([&] { return screen_has("TWO"); }));
    EXPECT_TRUE(screen_has("ONE")) << "the screen stays";
    program_.user_types("hello");
    ASSERT_TRUE(passes_until([&] { return screen_has("DONE"); }));
    EXPECT_EQ(slurp(got), "hello");
}

TEST_F(Replug, ReconnectOffLeavesTheLineClosed) {
    ASSERT_EQ(conf().set(ConfKey::ComReconnect, 1, "no"), "");
    ASSERT_TRUE(socat_->start("'sleep 30'"));
    com_set_port_spec(1, link_);
    program_.reopen();
    socat_->stop();
    ASSERT_TRUE(passes_until([] { return com_line_state() == LineState::Closed; }));
    EXPECT_FALSE(app::context().line_watch.replug.active());
    ASSERT_TRUE(socat_->start("'sleep 30'"));
    program_.run();
    EXPECT_EQ(com_line_state(), LineState::Closed);
}

TEST_F(Replug, WaitAtStartOpensTheDeviceWhenItAppears) {
    com_set_port_spec(1, link_);
    program_.reopen();
    ASSERT_FALSE(com_is_open()) << "nothing at the path yet";
    ASSERT_TRUE(line_wait_for_device());
    EXPECT_EQ(status_area(), "Waiting       ");
    program_.run();
    EXPECT_FALSE(com_is_open());

    ASSERT_TRUE(socat_->start("'printf HERE; sleep 30'"));
    ASSERT_TRUE(passes_until([&] { return screen_has("HERE"); }));
    EXPECT_EQ(status_area(), "Reconnected   ");
}

// A device that vanishes under a transfer: the Ymodem receive from sb ends
// failed with "Connection closed"; back in the terminal the program waits
// for the device and opens it when it comes back.
TEST_F(Replug, ATransferWhoseDeviceGoesEndsFailedAndTheLineComesBack) {
    if (!kt::have_program("sb")) GTEST_SKIP() << "lrzsz is not installed";
    rig::TempDir send_dir, recv_dir;
    kt::write_file(send_dir.file("data.bin"), kt::random_bytes(4 << 20, 3));
    ASSERT_TRUE(socat_->start("'cd " + send_dir.path() + " && exec sb -k data.bin'"));
    com_set_port_spec(1, link_);
    program_.reopen();
    ASSERT_TRUE(com_is_open());
    char cwd[4096];
    const std::string old_cwd = getcwd(cwd, sizeof cwd) ? cwd : ".";
    ASSERT_EQ(chdir(recv_dir.path().c_str()), 0);
    std::thread unplug([&] {
        rig::wait_for([] { return com_received() > 100000; }, 20000, 5);
        socat_->stop();
    });
    XferRequest r;
    r.done_box = false;
    const XferResult result = xfer_receive(xfer_protocol(XferProtocolId::Ymodem), r);
    unplug.join();
    [[maybe_unused]] int back = chdir(old_cwd.c_str());
    EXPECT_EQ(result, XferResult::Failed);
    EXPECT_EQ(xfer::context().window_status.end.reason, XferReason::Closed);

    ASSERT_TRUE(passes_until([] { return app::context().line_watch.replug.active(); }));
    EXPECT_EQ(status_area(), "Disconnected  ");
    ASSERT_TRUE(socat_->start("'printf BACK; sleep 30'"));
    ASSERT_TRUE(passes_until([&] { return screen_has("BACK"); }));
    EXPECT_EQ(status_area(), "Reconnected   ");
}

}  // namespace
