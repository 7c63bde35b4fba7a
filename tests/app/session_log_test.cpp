// --log: a line a time with its stamp and direction, the two directions
// kept in order, the line ends left out.
#include <gtest/gtest.h>

#include <string>

#include "app/session_log.h"
#include "rig/printable.h"
#include "rig/tempdir.h"

namespace {

void rx(SessionLog& l, const std::string& s) { l.received(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size())); }
void tx(SessionLog& l, const std::string& s) { l.sent(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size())); }

TEST(SessionLog, LinesWithStampsInOrder) {
    rig::TempDir dir;
    SessionLog log;
    std::string why;
    ASSERT_TRUE(log.open(dir.file("s.log"), true, &why)) << why;
    int n = 0;
    // Each call to this clock gives the next number, so the stamps expected below also count the
    // calls: one for each logged line, and none extra for a line received in pieces.
    log.clock = [&n] { return "T" + std::to_string(++n); };
    rx(log, "Boot\r");
    rx(log, "\nlog");
    rx(log, "in: ");
    // Read while the log is still open: "login: " has had no line end yet, so it is not in the
    // file.
    EXPECT_EQ(dir.read("s.log"), "T1 < Boot\n") << "flushed at each line; the open one waits";
    // A change of direction ends the open line, so T2 "login: " is written ahead of T3 "root".
    tx(log, "root\r");
    tx(log, "\n");  // the LF of CR LF ends nothing more
    // One chunk gives three lines, T4 to T6, the last of them empty because its CR LF has nothing
    // before it.
    rx(log, "root\r\n\x1b[1m#\r\n\r\n");
    tx(log, "ls\n");
    log.close();
    EXPECT_EQ(rig::printable(dir.read("s.log")),
              rig::printable("T1 < Boot\nT2 < login: \nT3 > root\nT4 < root\nT5 < \x1b[1m#\nT6 < \nT7 > ls\n"));
}

TEST(SessionLog, SentOnlyWhenAsked) {
    rig::TempDir dir;
    SessionLog log;
    std::string why;
    ASSERT_TRUE(log.open(dir.file("s.log"), false, &why));
    log.clock = [] { return std::string("T"); };
    // Opened with false, the log drops sent text altogether.
    tx(log, "secret\r");
    rx(log, "ok\n");
    log.close();
    EXPECT_EQ(dir.read("s.log"), "T < ok\n");
    EXPECT_FALSE(log.open(dir.file("no/such/dir/s.log"), false, &why));
    EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
}

}  // namespace
