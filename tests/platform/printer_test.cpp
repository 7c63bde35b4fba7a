/*
 * Drives the printer ports with files, FIFOs and shell commands as destinations and checks the
 * status bytes and what arrives at the other end. The port functions share state outside any
 * object, so the fixture points them at a temporary directory before each test and closes them
 * after it. A test sets a destination, writes byte by byte, and ends the job or closes all ports
 * before it reads the output back.
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "rig/tempdir.h"

namespace {

using platform::kPrinterIoError;
using platform::kPrinterReady;

// A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on.
void print(int port, const std::string& s) {
    for (char c : s) ASSERT_EQ(platform::printer_write(port, static_cast<uint8_t>(c)), kPrinterReady);
}

class Printer : public ::testing::Test {
protected:
    void SetUp() override {
        platform::printer_set_directory(dir.path());
        for (int p = 0; p < platform::kPrinterPorts; ++p) platform::printer_set_destination(p, "");
    }
    // Runs before the members are destroyed, so the ports are closed while the directory object
    // still exists.
    void TearDown() override { platform::printer_close_all(); }
    rig::TempDir dir;
};

TEST_F(Printer, DefaultFilesAreAppended) {
    EXPECT_EQ(platform::printer_status(0), kPrinterReady);
    print(0, "AB");
    // Ending a job must not make the next one start the file anew: AB and the later C end up in
    // one file.
    platform::printer_end_job(0);
    print(0, "C\n");
    print(1, "two");
    platform::printer_close_all();
    EXPECT_EQ(dir.read("lpt1.prn"), "ABC\n");
    EXPECT_EQ(dir.read("lpt2.prn"), "two");
    dir.write("lpt3.prn", "old ");
    print(2, "new");
    platform::printer_end_job(2);
    EXPECT_EQ(dir.read("lpt3.prn"), "old new");
}

TEST_F(Printer, FileSpecsRelativeAndAbsolute) {
    platform::printer_set_destination(0, "  out.txt ");
    platform::printer_set_destination(1, dir.file("abs.txt"));
    EXPECT_EQ(platform::printer_destination(0), dir.file("out.txt"));
    print(0, "x");
    print(1, "y");
    platform::printer_close_all();
    EXPECT_EQ(dir.read("out.txt"), "x");
    EXPECT_EQ(dir.read("abs.txt"), "y");
}

// The destination is set once. After mkdir the same port becomes ready, so a failed open must not
// be remembered.
TEST_F(Printer, UnopenableFileIsAnIoErrorUntilFixed) {
    platform::printer_set_destination(0, "missing/out.prn");
    EXPECT_EQ(platform::printer_status(0), kPrinterIoError);
    EXPECT_EQ(platform::printer_write(0, 'x'), kPrinterIoError);
    ASSERT_EQ(mkdir(dir.file("missing").c_str(), 0755), 0);
    EXPECT_EQ(platform::printer_status(0), kPrinterReady);  // the retry of the error box works
    print(0, "ok");
    platform::printer_end_job(0);
    EXPECT_EQ(dir.read("missing/out.prn"), "ok");
}

TEST_F(Printer, FifoWithoutReaderIsAnErrorNotAHang) {
    // A plain open of a FIFO for writing blocks until somebody reads it, and here nobody does.
    ASSERT_EQ(mkfifo(dir.file("lp").c_str(), 0600), 0);
    platform::printer_set_destination(0, "lp");
    EXPECT_EQ(platform::printer_status(0), kPrinterIoError);
}

TEST_F(Printer, UnknownPortsAreErrors) {
    EXPECT_EQ(platform::printer_status(3), kPrinterIoError);
    EXPECT_EQ(platform::printer_status(-1), kPrinterIoError);
    EXPECT_EQ(platform::printer_write(7, 'x'), kPrinterIoError);
}

// A command gets the job on its standard input; the job ends with end_job.
TEST_F(Printer, PipeToCommand) {
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    platform::printer_set_destination(0, "|cat > '" + fifo + "'");
    print(0, "hello\r\n\x0c");
    // The shell is still held at opening the FIFO, as its reader comes only below. Waiting here
    // for the command to finish would hang the test.
    platform::printer_end_job(0);
    int fd = open(fifo.c_str(), O_RDONLY);  // the shell opens it for writing
    ASSERT_GE(fd, 0);
    std::string got;
    char buf[256];
    // One read may bring only part of the text; 0 comes when the writing end is closed.
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    close(fd);
    EXPECT_EQ(got, "hello\r\n\x0c");
}

// A command that has quit turns into an I/O error, not a SIGPIPE death.
TEST_F(Printer, CommandThatQuitsIsAnIoError) {
    platform::printer_set_destination(0, "|exit 3");
    uint8_t status = kPrinterReady;
    // The first writes may succeed while the shell is still starting or the pipe has room, so the
    // loop goes on until an error shows, with a limit of 1048576 bytes.
    for (int i = 0; i < (1 << 20) && status == kPrinterReady; ++i) status = platform::printer_write(0, 'x');
    EXPECT_EQ(status & kPrinterIoError, kPrinterIoError);
}

TEST_F(Printer, CommandThatDoesNotReadTimesOut) {
    platform::printer_set_timeout_ms(20);
    // sleep never reads its input, so the pipe fills up and a write then has to wait; 20 ms run
    // out long before the second is over.
    platform::printer_set_destination(0, "|sleep 1");
    uint8_t status = kPrinterReady;
    for (int i = 0; i < (1 << 20) && status == kPrinterReady; ++i) status = platform::printer_write(0, 'x');
    EXPECT_EQ(status, platform::kPrinterTimeOut | kPrinterIoError);
    // The timeout outlives the test, and the fixture does not reset it.
    platform::printer_set_timeout_ms(10000);
}

}  // namespace
