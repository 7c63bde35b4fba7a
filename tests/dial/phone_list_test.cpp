// phone.lst: files of any size, byte-exact round trips, sorting, the list
// line, and the Phone List dialogs from adding an entry to dialing it and
// running its script.
#include <cstring>
#include <string>
#include <vector>

#include "dial/dial.h"
#include "dial/phone_list.h"
#include "dial_fixture.h"
#include "platform/console.h"
#include "serial/com.h"
#include "ui/attrs.h"
#include "ui/wn.h"

#include <sys/stat.h>

namespace {

using dialtest::DialTest;

// Builds a record from zeroed storage, so fields not set here, such as use_script and script,
// start at 0. Speeds are codes, not bits per second: 192 shows as 19200 in the list line and 24 as
// 2400.
phone_entry entry(const char* name, const char* number, int baud = 192, int emulation = 1) {
    phone_entry e{};
    e.baud_code = static_cast<int16_t>(baud);
    e.data_bits = 8;
    e.stop_bits = 1;
    e.parity = 'N';
    e.emulation = static_cast<int16_t>(emulation);
    pl_set_field(e.name, name);
    pl_set_field(e.number, number);
    return e;
}

// Bytes that are no phone list at all: every value, no terminators.
std::string garbage(size_t n) {
    // The factor 167 is odd, so 256 consecutive indexes give 256 different bytes: 13, 180, 91 and
    // so on. The result depends on the size alone, so a second call with the same size can stand
    // for the expected file contents.
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 167 + 13) % 256);
    return s;
}

std::vector<std::string> names(const std::vector<phone_entry>& es) {
    std::vector<std::string> out;
    for (const phone_entry& e : es) out.push_back(pl_field(e.name));
    return out;
}

TEST_F(DialTest, AFileOfAnySizeLoadsItsWholeRecords) {
    // A record is 112 bytes and an incomplete tail is dropped: 111 bytes hold no entry, and 113
    // hold one with a byte left over. The exact counts also show that each load replaces the
    // entries of the pass before.
    const struct {
        size_t size, entries;
    } cases[] = {{0, 0}, {111, 0}, {112, 1}, {113, 1}, {224, 2}, {112000, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        program.dir().write("phone.lst", garbage(c.size));
        pl_load();
        ASSERT_EQ(phone_list().entries.size(), c.entries);
        // An empty file counts as loaded too.
        EXPECT_TRUE(phone_list().loaded);
        for (const phone_entry& e : phone_list().entries) {
            // Whatever bytes the fields hold, the line keeps its fixed width and the text fields
            // stay within their limits.
            EXPECT_EQ(pl_line_text(e).size(), 54u);
            EXPECT_LE(pl_field(e.name).size(), 40u);
            EXPECT_LE(pl_field(e.number).size(), 41u);
            EXPECT_LE(pl_field(e.script).size(), 12u);
        }
    }
}

TEST_F(DialTest, AMissingFileGivesAnEmptyList) {
    // The stale entry makes the check meaningful: the list ends up empty only if pl_load clears it
    // when there is no file.
    phone_list().entries.push_back(entry("old", "1"));
    pl_load();
    EXPECT_TRUE(phone_list().entries.empty());
}

TEST_F(DialTest, SavingWritesBackTheSameBytes) {
    // Seven whole records, so no tail is dropped on loading. The arbitrary bytes also cover what
    // follows a terminator in a text field, which saving must not tidy up.
    const std::string bytes = garbage(112 * 7);
    program.dir().write("PHONE.LST", bytes);  // found in any letter case
    pl_load();
    ASSERT_EQ(phone_list().entries.size(), 7u);
    EXPECT_TRUE(pl_save());
    EXPECT_EQ(program.dir().read("PHONE.LST"), bytes);
    // The save must go to the name that was found. Where file names are case sensitive, writing to
    // "phone.lst" would leave a second list beside the first.
    struct stat st {};
    EXPECT_NE(stat(program.dir().file("phone.lst").c_str(), &st), 0) << "no second file";
    EXPECT_NE(stat(program.dir().file("PHONE.LST.tmp").c_str(), &st), 0) << "no temporary left";
}

TEST_F(DialTest, AFailedSaveLeavesTheOldFile) {
    program.dir().write("phone.lst", garbage(112));
    // A directory under that name blocks the temporary even for a user whom permission bits would
    // not stop.
    mkdir(program.dir().file("phone.lst.tmp").c_str(), 0700);  // the temporary cannot be made
    pl_load();
    phone_list().entries.push_back(entry("new", "2"));
    EXPECT_FALSE(pl_save());
    EXPECT_EQ(program.dir().read("phone.lst"), garbage(112));
    // The failed save does not roll back memory: the loaded record and the new one both stay in
    // the list.
    EXPECT_EQ(phone_list().entries.size(), 2u);
}

TEST_F(DialTest, SortingIsStableAndFoldsOnlyLetters) {
    // The input order matters, because names that differ only in case, and the two numbers "2",
    // are ties that must keep it. Descending therefore still puts "bob" before "Bob" and is not
    // the ascending list reversed. Numbers compare as text: empty, "1", "10", "2", "2", "30".
    const std::vector<phone_entry> list = {entry("bob", "30"), entry("Alice", "2"),
                                           entry("alice", "10"), entry("Bob", "2"),
                                           entry("_x", "1"), entry("carl", "")};
    const struct {
        PlOrder order;
        std::vector<std::string> expected;
    } cases[] = {
        // '_' sorts before the letters, as it does before lower case ones.
        {PlOrder::NameAscending, {"_x", "Alice", "alice", "bob", "Bob", "carl"}},
        {PlOrder::NameDescending, {"carl", "bob", "Bob", "Alice", "alice", "_x"}},
        {PlOrder::Number, {"carl", "_x", "alice", "Alice", "Bob", "bob"}},
    };
    for (const auto& c : cases) {
        // Each order starts from a fresh copy, since sorting an already sorted list would change
        // the order in which ties arrive.
        std::vector<phone_entry> es = list;
        pl_sort(es, c.order);
        EXPECT_EQ(names(es), c.expected);
    }
}

TEST_F(DialTest, ListLines) {
    // The name takes 17 columns after a leading blank, so the number starts at column 19 counted
    // from 0.
    EXPECT_EQ(pl_line_text(entry("Example BBS", "5551234")),
              " Example BBS       5551234           TTY  19200-8-N-1 ");
    // Long names and numbers are cut in the line only; unterminated fields
    // end at their width.
    phone_entry e = entry("", "", 24, 2);
    // Filling the whole array leaves no zero byte to stop at, so the 40 and 41 characters expected
    // below come from the field limits alone.
    std::memset(e.name, 'N', sizeof e.name);
    std::memset(e.number, '9', sizeof e.number);
    EXPECT_EQ(pl_line_text(e), " NNNNNNNNNNNNNNNNN 999999999999    VT100   2400-8-N-1 ");
    EXPECT_EQ(pl_field(e.name), std::string(40, 'N'));
    EXPECT_EQ(pl_field(e.number), std::string(41, '9'));
}

TEST_F(DialTest, AddingAnEntrySavesIt) {
    // A speed other than the helper's default shows that a new entry takes its settings from the
    // live ones.
    live().baud_code = 24;
    // The keys are queued before pl_dialog runs and it takes them in this order: add, fill in, OK,
    // then Esc to leave the list.
    rig::press(rig::alt('a'));
    rig::type("Example BBS");
    rig::press({9, platform::scan::Tab});
    rig::type("5551234");
    rig::press(rig::alt('o'));
    rig::press(dialtest::esc());
    // 0 means the list was closed without a dial.
    EXPECT_EQ(pl_dialog(), 0);
    const std::string file = program.dir().read("phone.lst");
    ASSERT_EQ(file.size(), 112u);
    auto saved = pl_parse(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    EXPECT_EQ(pl_field(saved[0].name), "Example BBS");
    EXPECT_EQ(pl_field(saved[0].number), "5551234");
    EXPECT_EQ(saved[0].baud_code, 24);
    EXPECT_EQ(saved[0].emulation, live().emulation);
    EXPECT_EQ(saved[0].use_script, 0);
    EXPECT_EQ(wn_open_count(), 1);  // the terminal window alone
}

TEST_F(DialTest, RemovingTheOnlyEntryLeavesAnEmptyListThatOnlyChirps) {
    pl_load();
    // This has to follow pl_load, which would replace the entry.
    phone_list().entries.push_back(entry("only", "1"));
    const int bells = platform::console().bells();
    rig::press(rig::alt('r'));
    // The list is empty by now, so this key must ring the bell, dial nothing and leave the dialog
    // open for the Esc.
    rig::press(rig::alt('d'));
    rig::press(dialtest::esc());
    EXPECT_EQ(pl_dialog(), 0);
    EXPECT_TRUE(phone_list().entries.empty());
    EXPECT_EQ(program.dir().read("phone.lst"), "");
    EXPECT_GT(platform::console().bells(), bells);
    EXPECT_EQ(modem.dials, 0);
}

TEST_F(DialTest, SortingAloneLeavesTheFileAsItWas) {
    phone_list().entries = {entry("b", "1"), entry("a", "2")};
    // Saving and loading first gives the file and the list the same order, b then a, so that any
    // difference afterwards comes from the sort.
    pl_save();
    pl_load();
    rig::press(rig::alt('s'));
    rig::press(dialtest::enter());  // By Name (A-Z)
    rig::press(dialtest::esc());
    pl_dialog();
    EXPECT_EQ(names(phone_list().entries), (std::vector<std::string>{"a", "b"}));
    const std::string file = program.dir().read("phone.lst");
    EXPECT_EQ(names(pl_parse(reinterpret_cast<const uint8_t*>(file.data()), file.size())),
              (std::vector<std::string>{"b", "a"}));
}

TEST_F(DialTest, SortingAnEmptyListSaysSo) {
    watch = {"No entries to sort - function cancelled", "Phone List Sort"};
    rig::press(rig::alt('s'));
    // The keys are spaced out so that the box is on screen before Enter closes it.
    key_at(100, dialtest::enter());  // the box
    key_at(200, dialtest::esc());    // the list
    pl_dialog();
    EXPECT_TRUE(saw(watch[0]));
    EXPECT_FALSE(saw(watch[1]));
    EXPECT_EQ(ran_dry, 0);
}

TEST_F(DialTest, AnUnknownSpeedTakesTheBaudGroupsPreviousChoice) {
    pl_load();
    // 7777 matches no speed. Editing the first entry leaves the baud group on 24, and the second
    // edit finds nothing to select, so OK stores that 24 in place of 7777. The order of the two
    // edits is what the test depends on.
    phone_list().entries = {entry("a", "1", 24), entry("b", "2", 7777)};
    // Edit the first (2400), then the second.
    rig::press(rig::alt('e'));
    rig::press(rig::alt('o'));
    rig::press(rig::key(platform::scan::Down));
    rig::press(rig::alt('e'));
    rig::press(rig::alt('o'));
    rig::press(dialtest::esc());
    pl_dialog();
    ASSERT_EQ(phone_list().entries.size(), 2u);
    EXPECT_EQ(phone_list().entries[1].baud_code, 24);
}

// One dial: smart sets redial_on_busy, answer is the modem's reply, and result is what pl_dialog
// must return.
struct DialCase {
    const char* name;
    bool smart;
    const char* answer;
    uint8_t use_script;
    int result;
    bool script_ran;
};

// The result tells the outcomes apart: 7 is the script runner's own return value passed on, 1 a
// connection without a script, 0 a failed dial. With redial off, BUSY is not treated as a failure,
// so the script runs.
const DialCase kDials[] = {
    {"connected, with a script", true, "\r\nCONNECT 2400\r\n", 1, 7, true},
    {"connected, no script", true, "\r\nCONNECT 2400\r\n", 0, 1, false},
    {"plain BUSY runs the script too", false, "\r\nBUSY\r\n", 1, 7, true},
    {"a failed dial runs none", true, "\r\nNO CARRIER\r\n", 1, 0, false},
};

TEST_F(DialTest, DialingAnEntry) {
    for (const DialCase& c : kDials) {
        SCOPED_TRACE(c.name);
        far().reset();
        modem.install();
        modem.answers = {c.answer};
        live().redial_on_busy = c.smart ? 1 : 0;
        // Speed and emulation differ from the entry's 24 and 4. They are set in each pass because
        // the dial before it left the entry's values in the live settings.
        live().baud_code = 96;
        live().emulation = 1;
        phone_entry e = entry("Example", "5551234", 24, 4);
        e.data_bits = 7;
        e.parity = 'E';
        e.use_script = c.use_script;
        pl_set_field(e.script, "login.srp");
        phone_list().loaded = true;
        // The entry to dial is second, so the Down key must take effect for the right number to go
        // out.
        phone_list().entries = {entry("first", "1"), e};
        std::vector<std::string> ran;
        // The runner holds a reference to ran, which ends with this pass, so it is cleared again
        // below.
        dial_script_runner() = [&ran](const std::string& name) {
            ran.push_back(name);
            return 7;
        };
        rig::press(rig::key(platform::scan::Down));
        rig::press(rig::alt('d'));
        EXPECT_EQ(pl_dialog(), c.result);
        EXPECT_EQ(modem.commands.front(), "ATDT5551234");
        EXPECT_EQ(live().baud_code, 24);
        EXPECT_EQ(live().data_bits, 7);
        EXPECT_EQ(live().parity, 'E');
        EXPECT_EQ(live().emulation, 4);
        EXPECT_EQ(live().vt102, 1);
        // The settings must reach the port as well as the live block: code 24 becomes 2400 there.
        EXPECT_EQ(far().params().baud, 2400);
        EXPECT_EQ(far().params().parity, 'E');
        EXPECT_NE(rig::row_text(0).find("VT102   2400-7-E-1"), std::string::npos);
        EXPECT_STREQ(dlg_edit_text(dial_dialog_get(), 0), "5551234");
        EXPECT_EQ(ran, c.script_ran ? std::vector<std::string>{"login.srp"} : std::vector<std::string>{});
        dial_script_runner() = nullptr;
        // The list keeps its cursor line from one call to the next, so a second, undialed visit
        // restores the starting point.
        rig::press(rig::key(platform::scan::Up));  // the cursor back to the first line
        rig::press(dialtest::esc());
        pl_dialog();
    }
}

TEST_F(DialTest, AnEntryWithSettingsNoPortHasKeepsTheLiveOnes) {
    // Every setting is out of range, yet the number is still dialed and the call connects. Each
    // bad value is passed over, leaving the live one in force.
    phone_entry e = entry("odd", "5551234", 7777, 99);
    e.parity = 'X';
    e.data_bits = 3;
    e.stop_bits = -4;
    phone_list().loaded = true;
    phone_list().entries = {e};
    modem.answers = {"\r\nCONNECT\r\n"};
    // A copy, taken before the dial can change the live settings.
    const setup_block before = live();
    rig::press(rig::alt('d'));
    EXPECT_EQ(pl_dialog(), 1);
    EXPECT_EQ(live().baud_code, before.baud_code);
    EXPECT_EQ(live().parity, before.parity);
    EXPECT_EQ(live().data_bits, before.data_bits);
    EXPECT_EQ(live().stop_bits, before.stop_bits);
    EXPECT_EQ(live().emulation, before.emulation);
}

}  // namespace

namespace {

TEST_F(DialTest, TheListShowsEachEntryInItsAttribute) {
    phone_list().loaded = true;
    phone_list().entries = {entry("first", "1"), entry("second", "22", 24, 2)};
    // -1 stays if the callback does not run, and the check on first then fails.
    int first = -1, second = -1;
    uint8_t first_attr = 0, second_attr = 0;
    // Runs while pl_dialog waits for keys, the only time the list is on screen. Its Esc then lets
    // pl_dialog return.
    far().after(100, [&] {
        first = rig::find_row(pl_line_text(phone_list().entries[0]));
        second = rig::find_row(pl_line_text(phone_list().entries[1]));
        // Both lines start at the same column, so the one found for the first serves for the
        // second.
        const int col = static_cast<int>(rig::row_text(first).find(" first"));
        first_attr = rig::attr_at(first, col);
        second_attr = rig::attr_at(second, col);
        rig::press(dialtest::esc());
    });
    watch = {" Phone List "};
    pl_dialog();
    EXPECT_TRUE(saw(watch[0]));
    ASSERT_GE(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(first_attr, attr_focus());  // the cursor line of the focused list
    EXPECT_EQ(second_attr, attr_hot());
}

}  // namespace

namespace {

TEST_F(DialTest, NamesAndNumbersOfMaximalLength) {
    rig::press(rig::alt('a'));
    // Both texts are longer than their fields, and the excess characters are dropped: 40 are kept
    // of the name and 41 of the number.
    rig::type(std::string(45, 'n'));
    rig::press({9, platform::scan::Tab});
    rig::type(std::string(45, '7'));
    rig::press(rig::alt('o'));
    // No cursor key comes first, so the entry just added must be the current one.
    rig::press(rig::alt('d'));
    modem.answers = {"\r\nCONNECT\r\n"};
    EXPECT_EQ(pl_dialog(), 1);
    ASSERT_EQ(phone_list().entries.size(), 1u);
    const phone_entry& e = phone_list().entries[0];
    EXPECT_EQ(pl_field(e.name), std::string(40, 'n'));
    EXPECT_EQ(pl_field(e.number), std::string(41, '7'));
    EXPECT_EQ(e.name[40], 0);
    EXPECT_EQ(e.number[41], 0);
    EXPECT_EQ(modem.commands.front(), "ATDT" + std::string(41, '7'));
    // The dialer's edit field holds one character less than the entry, but the modem still gets
    // all 41 digits.
    EXPECT_STREQ(dlg_edit_text(dial_dialog_get(), 0), std::string(40, '7').c_str());
}

}  // namespace

namespace {

// More entries than the list control can count: all of them stay in the
// file, the list shows the first 32767.
TEST_F(DialTest, AListLongerThanTheListControlCanCount) {
    const size_t n = 40000;
    phone_list().loaded = true;
    // Each name is its index, so a shifted entry can be recognised.
    for (size_t i = 0; i < n; ++i) phone_list().entries.push_back(entry(std::to_string(i).c_str(), "1"));
    // End stops at index 32766, the last of the 32767 lines shown, not at the last entry.
    rig::press(rig::key(platform::scan::End));  // the last line shown
    rig::press(rig::alt('r'));
    rig::press(dialtest::esc());
    pl_dialog();
    ASSERT_EQ(phone_list().entries.size(), n - 1);
    EXPECT_EQ(pl_field(phone_list().entries[0].name), "0");
    // With index 32766 removed, the entry named "32767" moves down into its place. The file keeps
    // all 39999 remaining records, including those the list cannot show.
    EXPECT_EQ(pl_field(phone_list().entries[32766].name), "32767");
    EXPECT_EQ(program.dir().read("phone.lst").size(), (n - 1) * kPhoneEntrySize);
}

}  // namespace

namespace {

using dialtest::DialTest;

// After an action the whole list shows the entries as they now are, not
// only the cursor line.
TEST_F(DialTest, TheListIsRedrawnAfterSortAndRemove) {
    const struct {
        const char* what;
        std::vector<platform::Key> keys;
        std::vector<std::string> shown;
    } cases[] = {
        {"sort A-Z", {rig::alt('s'), dialtest::enter()}, {"a", "b", "c"}},
        {"remove the first", {rig::alt('r')}, {"b", "a"}},
    };
    for (const auto& c : cases) {
        phone_list().loaded = true;
        // In reverse order, so sorting changes the first and last rows, and removing the first
        // moves both others up.
        phone_list().entries = {entry("c", "3"), entry("b", "2"), entry("a", "1")};
        std::vector<std::string> rows;
        uint64_t t = 100;
        // The time is raised before use, so keys come at 200 and 300. The screen is read 500 after
        // the last one, once the redraw is done.
        for (const auto& k : c.keys) key_at(t += 100, k);
        far().after(t + 500, [&] {
            const int top = rig::find_row(" Phone List ") + 3;  // the first list line
            // Four rows for three entries, so the row below the list is checked as well.
            for (int i = 0; i < 4; ++i) rows.push_back(rig::row_text(top + i));
            rig::press(dialtest::esc());
        });
        pl_dialog();
        ASSERT_EQ(rows.size(), 4u) << c.what;
        for (size_t i = 0; i < rows.size(); ++i) {
            // The shown entries are rebuilt without their numbers, so only the first 19
            // characters, the name column and its blanks, can be compared. Rows past the end must
            // hold none of the names: after the removal, an "a" left in the third row would fail.
            const std::string line = i < c.shown.size() ? pl_line_text(entry(c.shown[i].c_str(), "")) : "";
            const std::string name = line.substr(0, 19);  // " a                 "
            if (i < c.shown.size())
                EXPECT_NE(rows[i].find(name), std::string::npos) << c.what << " row " << i << ": " << rows[i];
            else
                for (const char* n : {" a  ", " b  ", " c  "})
                    EXPECT_EQ(rows[i].find(n), std::string::npos) << c.what << " row " << i << ": " << rows[i];
        }
    }
}

}  // namespace
