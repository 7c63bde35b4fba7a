// The headless console: standard input read for the line until its end,
// at most kHoldMax held, and no key ever waited for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "app/headless_console.h"
#include "platform/keys.h"

namespace {

TEST(HeadlessConsole, ReadsItsInputAndNeverWaitsForAKey) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    HeadlessConsole con(p[0]);
    EXPECT_EQ(con.input_fd(), p[0]);
    ASSERT_EQ(write(p[1], "reboot\r", 7), 7);
    con.pump();
    EXPECT_EQ(con.take_input(), "reboot\r");
    EXPECT_EQ(con.take_input(), "");
    // More than it holds: it stops reading (and the wait stops looking)
    // until the run has taken what it holds.
    const std::string big(HeadlessConsole::kHoldMax + 4096, 'x');
    std::string got;
    for (size_t at = 0; at < big.size();) {
        const ssize_t n = write(p[1], big.data() + at, std::min<size_t>(4096, big.size() - at));
        ASSERT_GT(n, 0);
        at += static_cast<size_t>(n);
        con.pump();
        if (con.input_fd() < 0) got += con.take_input();
    }
    con.pump();
    got += con.take_input();
    EXPECT_EQ(got, big);
    close(p[1]);
    con.pump();
    EXPECT_TRUE(con.input_ended());
    EXPECT_EQ(con.input_fd(), -1);

    EXPECT_FALSE(con.key_waiting());
    const platform::Key k = con.read_key();
    EXPECT_EQ(k.scan, platform::scan::Esc) << "a box waiting for Ok closes";
    close(p[0]);
}

}  // namespace
