// A paste paced to a slow reader on a real line (a pty of the kernel's):
// the far end keeps a byte only when it comes at least kSlowReaderMs after
// the last one it kept, as a board's console without flow control drops
// what comes faster than it reads. Paced by COMn.char_delay the whole
// paste gets through; unpaced, the same paste mostly does not (the reader
// is as strict as it claims).
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "app/paste.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/idle.h"
#include "rig/program.h"
#include "rig/pty_port.h"
#include "serial/com.h"
#include "settings/conf.h"

namespace {

constexpr int kSlowReaderMs = 10;

// Reads the master end; of each read it keeps the first byte when the last
// kept one is old enough, and drops the rest.
class SlowReader {
public:
    explicit SlowReader(int fd) : fd_(fd), thread_([this] { run(); }) {}
    ~SlowReader() {
        stop_ = true;
        thread_.join();
    }
    std::string kept() {
        std::lock_guard<std::mutex> l(mu_);
        return kept_;
    }

private:
    void run() {
        auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            char buf[256];
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) continue;
            const auto now = std::chrono::steady_clock::now();
            if (now - last < std::chrono::milliseconds(kSlowReaderMs)) continue;
            last = now;
            std::lock_guard<std::mutex> l(mu_);
            kept_.push_back(buf[0]);
        }
    }
    int fd_;
    std::atomic<bool> stop_{false};
    std::mutex mu_;
    std::string kept_;
    std::thread thread_;
};

std::string pasted_through(int char_delay, const std::string& text) {
    rig::Program program;
    platform::set_idle_hook(nullptr);
    platform::clock_use_real();
    rig::PtyPort pty;
    EXPECT_TRUE(pty.ok());
    program.reopen();
    EXPECT_TRUE(com_is_open());
    EXPECT_EQ(conf().set(ConfKey::ComCharDelay, 1, std::to_string(char_delay)), "");
    SlowReader reader(pty.master);
    platform::console().push_paste(text);
    program.run();
    while (paste_active()) {
        platform::idle_until(paste_pass());
        program.run();
    }
    // What is on its way arrives.
    platform::idle_for(200);
    return reader.kept();
}

TEST(PastePacingPty, ASlowReaderGetsAWholePacedPaste) {
    const std::string text = "printf 'hello'; echo";
    EXPECT_EQ(pasted_through(40, text), text);
    EXPECT_LT(pasted_through(0, text).size(), text.size() / 2) << "unpaced, the reader drops most";
}

}  // namespace
