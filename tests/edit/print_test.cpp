/*
 * Prints through the real file dialog, print window and error box, and compares the bytes that
 * reach an ordinary file set as the destination of printer 0. Keys are queued before the blocking
 * call, or pressed from a later() callback when a box has to be on screen first. A destination in
 * a missing directory plays a printer that is off line; setting the good path again brings it
 * back. The job is ended, or echo switched off, before the output is compared.
 */
#include "edit/print.h"

#include <gtest/gtest.h>

#include "platform/printer.h"
#include "term/printer_echo.h"
#include "ui/fsel_fixture.h"

namespace {

// The print window opens at (4, 20); the line number is at inside (3, 18).
constexpr int kLineRow = 8, kLineCol = 39;

// The printer destination and the echo flag live outside the fixture object, so SetUp and TearDown
// both reset them; otherwise one test's printer would carry over into the next.
class Print : public uitest::FselTest {
protected:
    void SetUp() override {
        FselTest::SetUp();
        live().printer_port = 0;
        live().dialog_pos[kPosMessage][0] = 5;
        live().dialog_pos[kPosMessage][1] = 20;
        fresh_file_dialog();
        dirs().help_dir = root_;
        platform::printer_set_destination(0, printed());
        prn_set_echo(false);
    }
    void TearDown() override {
        platform::printer_close_all();
        platform::printer_set_destination(0, "");
        prn_set_echo(false);
        FselTest::TearDown();
    }
    std::string printed() const { return t_.file("printer.out"); }
    std::string offline() const { return t_.file("no/such/dir/printer.out"); }
    // Chooses name in the file dialog.
    static void choose(const std::string& name) {
        // This runs before prn_print_file, so the keys wait in the queue until the dialog opens
        // and reads them.
        rig::type(name);
        rig::press(enter());
    }
    static bool screen_has(const std::string& text) { return rig::find_row(text) >= 0; }
};

TEST_F(Print, EveryByteIsPrintedAndLinesAreCounted) {
    const std::string text = "first line\nsecond\r\nlast line without a line feed";
    t_.write("doc.txt", text);
    std::vector<std::string> shown;
    platform::set_idle_hook([&](uint64_t deadline) {
        shown.push_back(rig::row_text(kLineRow, kLineCol, 3));
        idle(deadline);
    });
    choose("doc.txt");
    prn_print_file();
    platform::printer_end_job(0);
    EXPECT_EQ(t_.read("printer.out"), text);
    ASSERT_FALSE(shown.empty());
    // Two line feeds and an unterminated tail make 3; the carriage return adds nothing.
    EXPECT_EQ(shown.back(), "3  ");
    EXPECT_EQ(wn_open_count(), 0);
}

TEST_F(Print, BinaryBytesPassUnchanged) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    t_.write("bin.dat", bytes + bytes);
    choose("bin.dat");
    prn_print_file();
    platform::printer_end_job(0);
    EXPECT_EQ(t_.read("printer.out"), bytes + bytes);
}

TEST_F(Print, PrinterErrorThenOkContinuesWithTheWaitingByte) {
    t_.write("doc.txt", "abc\ndef\n");
    platform::printer_set_destination(0, offline());
    bool seen = false;
    choose("doc.txt");
    // Runs while prn_print_file waits in the error box. The first Enter retries against the dead
    // path, so the box must still be there for the inner callback.
    later(10, [&] {
        seen = screen_has(" Print Error ") && screen_has("Printer Not Ready");
        // Still off line: Ok keeps the box.
        rig::press(enter());
        later(10, [&] {
            EXPECT_TRUE(screen_has("Printer Not Ready"));
            platform::printer_set_destination(0, printed());
            rig::press(enter());
        });
    });
    prn_print_file();
    platform::printer_end_job(0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(t_.read("printer.out"), "abc\ndef\n");
    EXPECT_EQ(wn_open_count(), 0);
}

TEST_F(Print, CancelInTheErrorBoxStopsAtOnce) {
    t_.write("doc.txt", "abc\n");
    platform::printer_set_destination(0, offline());
    choose("doc.txt");
    later(10, [&] {
        // The printer is back before Cancel is pressed, so the empty output comes from the cancel
        // and not from the dead path.
        platform::printer_set_destination(0, printed());
        rig::press(rig::alt('c'));
    });
    prn_print_file();
    platform::printer_end_job(0);
    EXPECT_EQ(t_.read("printer.out"), "");
    EXPECT_EQ(wn_open_count(), 0);
}

TEST_F(Print, CancellingTheFileDialogPrintsNothing) {
    rig::press(esc());
    prn_print_file();
    EXPECT_FALSE(platform::is_file(printed()));
}

TEST_F(Print, PrnCharReportsGivingUp) {
    EXPECT_EQ(prn_char('x'), 1);
    platform::printer_set_destination(0, offline());
    later(10, [] { rig::press(esc()); });
    EXPECT_EQ(prn_char('y'), 0);
    platform::printer_set_destination(0, printed());
    platform::printer_end_job(0);
    EXPECT_EQ(t_.read("printer.out"), "x");
}

TEST_F(Print, ToggleWithThePrinterOffLineLeavesEchoOff) {
    platform::printer_set_destination(0, offline());
    bool seen = false;
    later(10, [&] {
        seen = screen_has("Printer Not Ready");
        rig::press(rig::alt('c'));
    });
    prn_toggle();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(prn_echo_on());
}

TEST_F(Print, ToggleOnEchoesWhatTheLineBufferStoresThenOff) {
    prn_toggle();
    EXPECT_TRUE(prn_echo_on());
    prn_echo_char('h');
    prn_echo_char('i');
    // Switching echo off also has to finish the job: the file is read below without
    // printer_end_job.
    prn_toggle();
    EXPECT_FALSE(prn_echo_on());
    prn_echo_char('!');
    EXPECT_EQ(t_.read("printer.out"), "hi");
}

}  // namespace
