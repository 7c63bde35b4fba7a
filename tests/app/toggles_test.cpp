// Capture Text and Toggle Printer: what they turn on and off, and their
// check marks.
#include "app/toggles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "app/menu_tree.h"
#include "edit/print.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "rig/program.h"
#include "term/capture.h"
#include "term/printer_echo.h"
#include "ui/wn.h"

namespace {

using rig::Program;
namespace sc = platform::scan;

void feed(const std::string& s) {
    for (char c : s) cap_putc(static_cast<uint8_t>(c));
}

TEST(CaptureText, TogglesIntoTheChosenFileWithItsCheckMark) {
    Program p;
    rig::press(rig::key(sc::Esc));  // nothing chosen in the file dialog
    capture_text_toggle();
    EXPECT_FALSE(cap_is_on());
    EXPECT_FALSE(menu_tree_checked(Cmd::CaptureText));
    p.dir().write("cap.txt", "old contents");
    rig::type("cap.txt\r");
    rig::press(rig::alt('o'));  // Ok to "File exists, overwrite?"
    capture_text_toggle();
    EXPECT_TRUE(cap_is_on());
    EXPECT_TRUE(menu_tree_checked(Cmd::CaptureText));
    feed("new\r\npartial");
    capture_text_toggle();
    EXPECT_FALSE(cap_is_on());
    EXPECT_FALSE(menu_tree_checked(Cmd::CaptureText));
    EXPECT_EQ(p.dir().read("cap.txt"), "new\r\npartial");  // replaced, nothing lost
    // A file that cannot be made: the dialog says so and nothing is chosen.
    rig::type("missing/cap.txt\r");
    rig::press(rig::key(sc::Esc));  // "File name and/or path does not exist."
    rig::press(rig::key(sc::Esc));
    capture_text_toggle();
    EXPECT_FALSE(cap_is_on());
    EXPECT_FALSE(menu_tree_checked(Cmd::CaptureText));
    EXPECT_EQ(wn_open_count(), 1);  // only the terminal window
}

TEST(CaptureText, AFullDiskTakesTheCheckMarkOff) {
    struct stat st {};
    if (stat("/dev/full", &st) != 0) GTEST_SKIP() << "no /dev/full";
    Program p;
    ASSERT_TRUE(cap_open("/dev/full"));
    menu_tree_check(Cmd::CaptureText, true);
    feed("text\r\n");
    EXPECT_FALSE(cap_is_on());
    EXPECT_FALSE(menu_tree_checked(Cmd::CaptureText));
}

TEST(TogglePrinter, EchoAndCheckMarkGoTogether) {
    Program p;
    // A printer that cannot be opened: the Print Error box, Cancel, and
    // echo and check mark stay off.
    platform::printer_set_destination(0, p.dir().file("no/such/dir/printer.out"));
    bool seen = false;
    p.far().after(10, [&seen] {
        seen = rig::find_row("Printer Not Ready") >= 0;
        rig::press(rig::alt('c'));
    });
    printer_toggle();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(prn_echo_on());
    EXPECT_FALSE(menu_tree_checked(Cmd::TogglePrinter));
    platform::printer_set_destination(0, p.dir().file("printer.out"));
    printer_toggle();
    EXPECT_TRUE(prn_echo_on());
    EXPECT_TRUE(menu_tree_checked(Cmd::TogglePrinter));
    printer_toggle();
    EXPECT_FALSE(prn_echo_on());
    EXPECT_FALSE(menu_tree_checked(Cmd::TogglePrinter));
    platform::printer_close_all();
    platform::printer_set_destination(0, "");
}

TEST(TogglePrinter, TheEchoOfAFailingPrinterAsksInThePrintErrorBox) {
    Program p;
    platform::printer_set_destination(0, p.dir().file("printer.out"));
    printer_toggle();
    ASSERT_TRUE(prn_echo_on());
    prn_echo_char('a');
    platform::printer_close_all();
    platform::printer_set_destination(0, p.dir().file("no/such/dir/printer.out"));
    bool seen = false;
    p.far().after(10, [&seen] {
        seen = rig::find_row("Printer Not Ready") >= 0;
        rig::press(rig::alt('c'));  // give up: the character is dropped
    });
    prn_echo_char('b');
    EXPECT_TRUE(seen);
    EXPECT_EQ(p.dir().read("printer.out"), "a");
    platform::printer_set_destination(0, "");
}

}  // namespace
