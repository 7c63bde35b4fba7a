// Tests of the line on the real clock: a fresh program with no port open
// (and none left open), and one with COM1 on a fresh pty (rig/pty_port.h)
// whose master end, the far side of the line, the test holds.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/clock.h"
#include "rig/pty_port.h"
#include "rig/rig.h"
#include "serial/com.h"

namespace rig {

class RealLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig::reset();
        platform::clock_use_real();
        com_close();
    }
    void TearDown() override { com_close(); }
};

class PtyTest : public RealLineTest {
protected:
    void SetUp() override {
        RealLineTest::SetUp();
        pty_.emplace();
        ASSERT_TRUE(pty_->ok());
    }
    void TearDown() override { pty_.reset(); }
    void write_master(const std::string& s) { pty_->write_master(s); }
    // What the program has written, as far as it arrives with no pause of
    // wait_ms.
    std::string drain_master(int wait_ms = 200) { return pty_->drain_master(wait_ms); }
    std::optional<rig::PtyPort> pty_;
};

}  // namespace rig
