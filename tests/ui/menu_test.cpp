/*
 * Runs the menu bar with scripted keys and mouse events and checks which command it chooses, what
 * it draws and what it leaves behind. Input is queued or scheduled first, since menu_run() returns
 * when the bar is closed. In the fixture the dispatch hook does nothing, so commands of the real
 * tree are merely recorded in menu_state().last_command. Tests that need a command to run clear
 * that hook and build a small bar of their own, which TearDown() frees before it makes the tree's
 * bar current again. The Alt latch is shared state too and must be reset between runs.
 */
#include "ui/menu.h"

#include <cstring>
#include <string>

#include "app/menu_tree.h"
#include "app/wiring.h"
#include "ui/msg.h"
#include "ui_fixture.h"

namespace {

using platform::Key;
namespace sc = platform::scan;

// The tests read menu_state().last_command and compare it with a command of
// the tree.
class Menu : public uitest::UiTest {
protected:
    // wire_program() comes before the hooks are replaced, so that the replacements are the ones in
    // force during the test. The current bar and the command count are noted for TearDown() to
    // compare with.
    void SetUp() override {
        UiTest::SetUp();
        wire_program();
        saved_bar = menu_current_bar();
        tree_items = menu_command_count();
        menu_hooks().help_index = [] { ++help_calls; };
        // The tree's owners (Quit among them) must not run here.
        menu_hooks().dispatch = [](int) {};
        help_calls = 0;
        menu_draw_bar();
        menu_latch() = MenuLatch{};
    }
    // A bar built by the test is still current here and is freed, but the tree's bar must not be,
    // as later tests use it. Freeing comes before menu_set_bar(), after which the test's bar could
    // no longer be reached through menu_current_bar(). The count then shows that the test's
    // commands are gone and the tree's are all there.
    void TearDown() override {
        menu_hooks().dispatch = nullptr;
        if (menu_current_bar() != saved_bar) menu_bar_free(menu_current_bar());
        menu_set_bar(saved_bar);
        EXPECT_EQ(menu_command_count(), tree_items);  // the tree is current and whole again
        UiTest::TearDown();
    }
    static std::string item_text(menu* m, int i) { return m->items[i].text; }
    const MenuTree& t = menu_tree();
    menu_bar* saved_bar = nullptr;
    int tree_items = 0;
    // Static, so that the hook's lambda can count without capturing the fixture.
    static inline int help_calls = 0;
};

TEST_F(Menu, TreeLayout) {
    EXPECT_EQ(menu_command_count(), 78);
    ASSERT_EQ(t.bar->count, 5);
    const char* titles[] = {"\x04", "File", "Edit", "Setup", "Connect"};
    // Two blanks separate the titles: the diamond at 2 is one wide, so File is at 2 + 1 + 2 = 5,
    // Edit at 5 + 4 + 2 = 11, Setup at 17 and Connect at 17 + 5 + 2 = 24.
    const int cols[] = {2, 5, 11, 17, 24};
    // The diamond has no Alt letter, which is written as scan code 0.
    const int scans[] = {0, sc::F, sc::E, sc::S, sc::C};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(t.bar->titles[i]->text, titles[i]);
        EXPECT_EQ(t.bar->titles[i]->col, cols[i]);
        EXPECT_EQ(t.bar->titles[i]->alt_scan, scans[i]);
    }
    // Accelerators line up at the right edge; submenu marks in the last column.
    EXPECT_EQ(item_text(t.file, 8), "DOS Shell       Alt-Z");
    EXPECT_EQ(item_text(t.file, 9), "Quit            Alt-Q");
    EXPECT_EQ(item_text(t.file, 0), "Send File           \x10");
    // The width is the length of the padded texts: "Quit", 12 blanks and "Alt-Q" make 4 + 12 + 5 =
    // 21.
    EXPECT_EQ(t.file->width, 21);
    EXPECT_EQ(item_text(t.connect, 1), "Hangup         Alt-O");
    EXPECT_EQ(item_text(t.edit, 0), "Editor            \x10");
    EXPECT_EQ(item_text(t.edit, 1), "Line Buffer   Alt-L");
    EXPECT_EQ(item_text(t.setup, 10).back(), '\x10');
    EXPECT_EQ(item_text(t.setup, 3), "Zmodem Auto-Start...");
    EXPECT_EQ(t.send->count, 14);
    EXPECT_EQ(t.receive->count, 14);
    // Zmodem stands after Ymodem-G.
    EXPECT_EQ(item_text(t.send, 10), "Ymodem-G     ");
    EXPECT_EQ(item_text(t.send, 11), "Zmodem       ");
    EXPECT_EQ(t.connect->count, 15);
    // The two Kermit items share one command procedure.
    EXPECT_EQ(menu_command_proc(send_command(XferProtocolId::Kermit)),
              menu_command_proc(send_command(XferProtocolId::SuperKermit)));
    // Title hit-testing covers the column on either side.
    EXPECT_EQ(menu_title_at(4), 1);
    // File covers columns 5 to 8, so 4 and 9 still belong to it, while 10 is already the column
    // before Edit. At the far end Connect covers 24 to 30, which makes 31 its last hit and 32 a
    // miss.
    EXPECT_EQ(menu_title_at(9), 1);
    EXPECT_EQ(menu_title_at(10), 2);
    EXPECT_EQ(menu_title_at(31), 4);
    EXPECT_EQ(menu_title_at(32), -1);
    EXPECT_EQ(menu_title_at(1), 0);
    EXPECT_EQ(menu_title_for_scan(sc::S), 3);
    EXPECT_EQ(menu_title_for_scan(sc::X), -1);
}

TEST_F(Menu, BarDrawing) {
    EXPECT_EQ(rig::row_text(0, 0, 32), "  \x04  File  Edit  Setup  Connect ");
    EXPECT_EQ(rig::attr_at(0, 5), attr_bar());
    uint8_t sel = 0, hot = 0, plain = 0, blank = 0;
    // The selected colours exist just while menu_run() is waiting, so the idle hook copies them
    // out and then presses Esc to end the run. Columns 4 and 5 are the blank and the F of the
    // selected File title; 11 and 12 are the hot letter and a plain letter of Edit.
    platform::set_idle_hook([&](uint64_t) {
        sel = rig::attr_at(0, 5);
        blank = rig::attr_at(0, 4);
        hot = rig::attr_at(0, 11);
        plain = rig::attr_at(0, 12);
        rig::press(esc());
    });
    menu_run(1, MenuOpen::Bar);
    EXPECT_EQ(sel, attr_normal());
    EXPECT_EQ(blank, attr_normal());
    EXPECT_EQ(hot, attr_bar_hot());
    EXPECT_EQ(plain, attr_bar());
    // Closing the bar must take away both the selection and the hot letters.
    EXPECT_EQ(rig::attr_at(0, 5), attr_bar());  // unselected again afterwards
    EXPECT_EQ(rig::attr_at(0, 11), attr_bar());
    EXPECT_EQ(wn_open_count(), 0);
}

TEST_F(Menu, NavigationTable) {
    struct Case {
        const char* name;
        int title;
        MenuOpen how;
        // The flag goes to rig::press() along with the key and says whether Alt is held.
        std::vector<std::pair<Key, bool>> keys;  // key, with Alt
        MenuCommand want;  // the command chosen, kNoCommand: nothing
        int help = 0;
    };
    auto k = [](Key key, bool with_alt = false) { return std::pair<Key, bool>{key, with_alt}; };
    // The key lists are exact: a case passes if menu_run() has read the last key and ended. For
    // example, the first Down pulls down File with the focus on item 0, the second moves to item
    // 1, the third skips the separator at 2 and lands on item 3, Capture Text, which Enter
    // chooses. Going left, File is title 1, so two Lefts pass the diamond at 0 and wrap to Connect
    // at 4, where d means Dial.
    const std::vector<Case> cases = {
        {"Enter pulls down File, Enter opens Send, Enter chooses ASCII", 1, MenuOpen::Bar,
         {k(enter()), k(enter()), k(enter())}, send_command(XferProtocolId::Ascii)},
        {"Down pulls down, Down skips the separator", 1, MenuOpen::Bar,
         {k(rig::key(sc::Down)), k(rig::key(sc::Down)), k(rig::key(sc::Down)), k(enter())},
         command(Cmd::CaptureText)},
        {"Up from the first item wraps to Quit", 1, MenuOpen::Bar,
         {k(enter()), k(rig::key(sc::Up)), k(enter())}, command(Cmd::Quit)},
        {"In Connect, t chooses Chat Mode", 4, MenuOpen::Bar, {k(enter()), k(rig::ch('t'))},
         command(Cmd::ChatMode)},
        {"In Connect, c chooses Compuserve", 4, MenuOpen::Bar, {k(enter()), k(rig::ch('c'))},
         command(Cmd::Compuserve)},
        {"Left on the diamond moves to Connect", 0, MenuOpen::Bar,
         {k(rig::key(sc::Left)), k(enter()), k(enter())}, command(Cmd::Dial)},
        {"Right on Connect moves to the diamond", 4, MenuOpen::Bar,
         {k(rig::key(sc::Right)), k(enter()), k(enter())}, command(Cmd::About)},
        {"Right in a pull-down moves the bar, pulled down", 1, MenuOpen::Bar,
         {k(enter()), k(rig::key(sc::Right)), k(rig::key(sc::Down)), k(enter())},
         command(Cmd::LineBuffer)},
        {"Left in a pull-down wraps", 1, MenuOpen::Bar,
         {k(enter()), k(rig::key(sc::Left)), k(rig::key(sc::Left)), k(rig::ch('d'))},
         command(Cmd::Dial)},
        {"Esc in a submenu goes back one level", 1, MenuOpen::Bar,
         {k(enter()), k(rig::ch('s')), k(esc()), k(rig::ch('q'))}, command(Cmd::Quit)},
        {"submenu by hot letter", 3, MenuOpen::Bar,
         {k(enter()), k(rig::ch('r')), k(rig::ch('a'))}, command(Cmd::AccountInformation)},
        {"Right in a submenu closes it and moves the bar", 1, MenuOpen::Bar,
         {k(enter()), k(enter()), k(rig::key(sc::Right)), k(rig::ch('c'))},
         command(Cmd::ClearScreen)},
        {"Esc on the bar chooses nothing", 1, MenuOpen::Bar, {k(esc())}, kNoCommand},
        {"Esc in a pull-down ends the bar", 1, MenuOpen::Bar, {k(enter()), k(esc())}, kNoCommand},
        {"a title letter pulls it down", 1, MenuOpen::Bar, {k(rig::ch('s')), k(rig::ch('c'))},
         command(Cmd::Color)},
        {"h opens help", 1, MenuOpen::Bar, {k(rig::ch('h'))}, kNoCommand, 1},
        {"H does nothing", 1, MenuOpen::Bar, {k(rig::ch('H')), k(esc())}, kNoCommand, 0},
        {"Alt+title on the bar pulls it down", 1, MenuOpen::Bar,
         {k(rig::alt('c'), true), k(rig::ch('p'))}, command(Cmd::PhoneList)},
        {"opened by Alt+F: pulled down at once", 1, MenuOpen::ByAlt, {k(rig::ch('d'))},
         command(Cmd::DosShell)},
        {"F12 closes the bar", 1, MenuOpen::Bar, {k(rig::key(sc::F12))}, kNoCommand},
        {"letters no item carries do nothing", 1, MenuOpen::Bar,
         {k(enter()), k(rig::ch('z')), k(rig::ch('9')), k(rig::ch('q'))}, command(Cmd::Quit)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        help_calls = 0;
        for (auto [key, a] : c.keys) rig::press(key, a);
        menu_run(c.title, c.how);
        EXPECT_EQ(menu_state().last_command, c.want);
        EXPECT_EQ(help_calls, c.help);
        EXPECT_EQ(wn_open_count(), 0);
        EXPECT_EQ(ran_dry, 0);
        // A key left in the queue would mean that the menu closed earlier than the case says.
        EXPECT_TRUE(platform::console().queue_empty());
        // A finished run leaves both latch flags set, so that the Alt key that was involved is not
        // taken for a new lone Alt.
        EXPECT_TRUE(menu_latch().alt_latch && menu_latch().alt_consumed);
        menu_latch() = MenuLatch{};
        // The expectations above do not stop the loop, so the counter and the queue are cleared to
        // keep a failed case from upsetting the next one.
        ran_dry = 0;
        while (!platform::console().queue_empty()) platform::console().read_key();
    }
}

TEST_F(Menu, SecondLoneAltClosesTheBar) {
    // Queued before the run, so the tap is the first thing the open bar sees.
    platform::console().push_alt_tap();
    menu_run(1, MenuOpen::Bar);
    EXPECT_EQ(menu_state().last_command, kNoCommand);
    EXPECT_EQ(wn_open_count(), 0);
    EXPECT_EQ(ran_dry, 0);
}

TEST_F(Menu, AltReleaseAfterAltLetterKeepsThePullDownOpen) {
    menu_latch().alt_latch = true;  // the main loop saw Alt go down with F
    // The letter comes after a pause, so the pull-down has to survive the time in between for Quit
    // to be chosen.
    later(10, [] { rig::press(rig::ch('q')); });
    menu_run(1, MenuOpen::ByAlt);
    EXPECT_EQ(menu_state().last_command, command(Cmd::Quit));
    EXPECT_EQ(ran_dry, 0);
}

TEST_F(Menu, LoneAltInAPullDownClosesEverything) {
    // Enter opens the pull-down first, so the tap has two levels to close, the pull-down and the
    // bar.
    rig::press(enter());
    platform::console().push_alt_tap();
    menu_run(1, MenuOpen::Bar);
    EXPECT_EQ(menu_state().last_command, kNoCommand);
    EXPECT_EQ(wn_open_count(), 0);
    EXPECT_EQ(ran_dry, 0);
}

int g_ran = 0;
// Starts at -1 so that a command that did not run cannot be mistaken for one that ran with no
// window open.
int g_windows_at_run = -1;

TEST_F(Menu, AcceleratorInAPullDownClosesMenusThenRuns) {
    g_ran = 0;
    // Shown on purpose, so that the last check of this test can tell whether the menu gave the
    // cursor back.
    bios_show_cursor();
    // Without a dispatch hook the item's own procedure runs, which is what this test counts.
    menu_hooks().dispatch = nullptr;
    menu_bar* bar = menu_bar_create();
    menu* m = menu_create();
    menu_add_item(m, "One", 0, 1, [] {
        ++g_ran;
        g_windows_at_run = wn_open_count();
    });
    menu_add_item(m, "Two", 0, 2, nullptr);
    menu_pad(m);
    menu_add_accel(m, 0, sc::K);
    menu_pad(m);
    menu_bar_add(bar, "\x04", 0, m);
    // The same menu hangs under both titles; File is title 1, the one that menu_run() opens below.
    menu_bar_add(bar, "File", sc::F, m);
    rig::press(enter());
    // Arrives with the pull-down open. K belongs to item 0 while the focus plays no part in the
    // choice.
    rig::press(rig::alt('k'), true);
    menu_run(1, MenuOpen::Bar);
    EXPECT_EQ(g_ran, 1);
    // The procedure saw no windows, so the menus were closed before it was called.
    EXPECT_EQ(g_windows_at_run, 0);
    // Without the bar: menu_hotkey runs it at once.
    menu_latch() = MenuLatch{};
    EXPECT_EQ(menu_hotkey(sc::K), 1);
    EXPECT_EQ(g_ran, 2);
    // Reset once more, so that the latch flags checked below come from the call with J. That call
    // finds no accelerator and returns 0, yet sets both flags.
    menu_latch() = MenuLatch{};
    EXPECT_EQ(menu_hotkey(sc::J), 0);
    EXPECT_TRUE(menu_latch().alt_latch && menu_latch().alt_consumed);
    EXPECT_FALSE(platform::screen().cursor_hidden());
}

TEST_F(Menu, MousePressOnTitleAndReleaseOnItem) {
    // The main loop saw the press on "Connect" and the button is held.
    mouse_press(0, 26);
    // Takes the press out of the counter as the main loop would have done, so menu_run() has a
    // held button to go by and no new press.
    platform::console().mouse_presses(nullptr, nullptr);
    // The pull-down's border is on row 1 and item 0 on row 2, hence item 2 on row 4.
    later(50, [] { mouse_move(4, 26); });  // row 4 = item 2, "Send Break"
    later(100, [] { mouse_release(4, 26); });
    // Send Break needs the port; the tree's command is what matters here.
    menu_hooks().dispatch = nullptr;
    menu_bar* bar = menu_bar_create();
    static int chosen = 0;
    // Set apart from the declaration, because a static is initialised once and the test may be
    // repeated in the same process.
    chosen = 0;
    menu* m = menu_create();
    menu_add_item(m, "Dial", 0, 1, nullptr);
    menu_add_item(m, "Hangup", 0, 2, nullptr);
    menu_add_item(m, "Send Break", 0, 3, [] { ++chosen; });
    menu_pad(m);
    // The full row of titles puts Connect at index 4 and column 24, as in the real tree, so that
    // the mouse column 26 falls on it.
    for (const char* title : {"\x04", "File", "Edit", "Setup", "Connect"})
        menu_bar_add(bar, title, 0, m);
    menu_run(4, MenuOpen::Mouse);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(wn_open_count(), 0);
}

TEST_F(Menu, MouseDragAcrossTitlesAndReleaseOutside) {
    mouse_press(0, 6);
    platform::console().mouse_presses(nullptr, nullptr);
    later(50, [] { mouse_move(0, 12); });    // onto Edit: its pull-down
    later(100, [] { mouse_move(15, 70); });  // away
    later(150, [] { mouse_release(15, 70); });
    menu_run(1, MenuOpen::Mouse);
    EXPECT_EQ(menu_state().last_command, kNoCommand);
    // Dragging away from the menus does not change the current title, so Edit is still the one
    // when the button is released; the release outside chooses nothing.
    EXPECT_EQ(menu_state().current, 2);
    EXPECT_EQ(wn_open_count(), 0);
}

TEST_F(Menu, ItemDrawingWithCheckMarkAndHotLetter) {
    menu_tree_check(Cmd::CaptureText, true);
    std::string line, sep;
    uint8_t hot = 0, text = 0, focused = 0;
    rig::press(enter());
    // The hook runs while the pull-down is on the screen; Esc lets menu_run() return after the
    // picture has been taken.
    platform::set_idle_hook([&](uint64_t) {
        // File pull-down: window at row 1, col 3; item 3 on row 5.
        line = rig::row_text(5, 4, 23);
        sep = rig::row_text(4, 4, 23);
        // Inside the border, column 4 holds the check mark, 5 a blank and 6 the first letter, here
        // the hot one. With 21 columns of text that makes the 23 read above. Row 2 is item 0,
        // which has the focus.
        hot = rig::attr_at(5, 6);
        text = rig::attr_at(5, 7);
        focused = rig::attr_at(2, 6);
        rig::press(esc());
    });
    menu_run(1, MenuOpen::Bar);
    // The tree outlives this test, so the mark is taken off again.
    menu_tree_check(Cmd::CaptureText, false);
    EXPECT_EQ(line, "\xFB Capture Text         ");
    EXPECT_EQ(sep, std::string(23, '\xC4'));
    EXPECT_EQ(hot, attr_hot());
    EXPECT_EQ(text, attr_normal());
    EXPECT_EQ(focused, attr_focus());
}

int g_clear_windows = -1;
platform::Cell g_clear_title;

TEST_F(Menu, ClearScreenRunsAfterTheMenuIsGone) {
    menu_hooks().dispatch = nullptr;
    menu_bar* bar = menu_bar_create();
    menu* m = menu_create();
    // The procedure notes the state at the moment it runs: the open windows and the cell at column
    // 5, the E of the second title. The plain bar colour there shows that the title is no longer
    // selected.
    menu_proc clear = [] {
        g_clear_windows = wn_open_count();
        g_clear_title = platform::screen().at(0, 5);
        menu_leave_cursor();
    };
    menu_add_item(m, "Clear Screen", 0, 1, clear);
    menu_pad(m);
    menu_bar_add(bar, "\x04", 0, m);
    menu_bar_add(bar, "Edit", sc::E, m);
    // Gives the run a visible cursor to start from; together with menu_leave_cursor() in the
    // procedure, it must still be visible at the end.
    bios_set_cursor_shape(6, 12);
    // The first Enter pulls the menu down, the second chooses its one item.
    rig::press(enter());
    rig::press(enter());
    menu_run(1, MenuOpen::Bar);
    EXPECT_EQ(g_clear_windows, 0);
    EXPECT_EQ(g_clear_title.attr, attr_bar());
    EXPECT_FALSE(platform::screen().cursor_hidden());
}

}  // namespace
