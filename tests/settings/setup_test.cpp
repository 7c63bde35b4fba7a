/*
 * Exercises saving, loading and repairing the settings, which are kept as one fixed-size binary
 * record in kxsetup.dat. The record and the live values are two process-wide copies shared by the
 * tests, so the fixture clears both and points the settings directory at a temporary one before
 * each test. Most load tests start from valid_image(), which needs no repair, cut or damage its
 * bytes, write them as the file and compare what setup_load() leaves. The transfer time-out at
 * offsets 28 and 29 comes from the live values and not from the file, so byte comparisons of a
 * loaded image skip it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "settings/dirs.h"
#include "settings/setup.h"
#include "rig/tempdir.h"

namespace {

class Setup : public ::testing::Test {
protected:
    // The record, the live values, the directory and the screen flag all outlive a test, so each
    // test has to start by resetting them. Without the new help_dir a save would go to whatever
    // directory was set before.
    void SetUp() override {
        dirs().help_dir = tmp.path();
        std::memset(&setup_record(), 0, sizeof(setup_block));
        std::memset(&live(), 0, sizeof(setup_block));
        // setup_load() keeps the live time-out over the file's, so this is the value a load
        // carries into the record unless a test changes it.
        live().tx_timeout = 3;
        setup_set_main_screen_up(false);
    }
    // googletest builds a new fixture object for each test, so a kxsetup.dat written by one is not
    // found by the next; MissingFileIsNotLoaded depends on that.
    rig::TempDir tmp;
};

TEST_F(Setup, DefaultsAreTheFirstRunValues) {
    setup_defaults();
    const setup_block& s = live();
    EXPECT_EQ(s.com_port, 1);
    EXPECT_EQ(s.parity, 'N');
    EXPECT_EQ(s.stop_bits, 1);
    EXPECT_EQ(s.data_bits, 8);
    EXPECT_EQ(s.baud_code, 192);
    EXPECT_EQ(s.redial_on_busy, 1);
    EXPECT_EQ(s.autobaud, 1);
    EXPECT_STREQ(s.init_string, "AT&FW1&C1&D2S0=0S95=32");
    EXPECT_STREQ(s.dial_prefix, "ATDT");
    EXPECT_STREQ(s.hangup_string, "ATH");
    EXPECT_STREQ(s.answer_string, "ATA");
    EXPECT_EQ(s.emulation, 1);
    EXPECT_EQ(s.vt_mode, 1);
    EXPECT_EQ(s.vt_newline, 2);
    EXPECT_EQ(s.vt_underline_color, 4);
    EXPECT_EQ(s.vt_wraparound, 2);
    EXPECT_EQ(s.vt_tab_count, 9);
    // The count is 9, so the tenth slot is unused and holds 0.
    const int16_t stops[10] = {9, 17, 25, 33, 41, 49, 57, 65, 73, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(s.vt_tab_stops[i], stops[i]) << i;
    EXPECT_EQ(s.dj_network, 1);
    EXPECT_STREQ(s.host_init_string, "ATS0=1V1X1&C1&D2");
    // The default host path is taken from help_dir, which SetUp() pointed at the temporary
    // directory.
    EXPECT_EQ(std::string(s.host_path), tmp.path());
    EXPECT_EQ(s.host_allow_uploads, 1);
    EXPECT_EQ(s.dialog_pos[kPosMessage][0], 5);
    EXPECT_EQ(s.dialog_pos[kPosMessage][1], 20);
    EXPECT_EQ(s.dialog_pos[kPosAccountInfo][1], 0);
    EXPECT_EQ(s.dialog_pos[kPosPhoneEntry][0], 1);
    EXPECT_EQ(s.dialog_pos[kPosPhoneEntry][1], 3);
}

TEST_F(Setup, DefaultsLeaveMonitorAndColours) {
    // Set in the record but checked in live(): setup_defaults() has to start from the record and
    // carry these over. 3 also differs from 2, the value a repair gives this monitor type.
    setup_record().monitor_type = 3;
    setup_record().color_fg = 0;
    setup_record().color_bg = 7;
    setup_defaults();
    EXPECT_EQ(live().monitor_type, 3);
    EXPECT_EQ(live().color_bg, 7);
}

TEST_F(Setup, SavedFileIsExactlyTheRecordAndOwnerOnly) {
    setup_defaults();
    setup_save();
    std::string bytes = tmp.read("kxsetup.dat");
    ASSERT_EQ(bytes.size(), kSetupSize);
    EXPECT_EQ(std::memcmp(bytes.data(), &setup_record(), kSetupSize), 0);
    // init_string starts at offset 30. Its 22 characters and the terminator make 23 bytes, and the
    // explicit length keeps that zero byte in the comparison.
    EXPECT_EQ(bytes.substr(30, 23), std::string("AT&FW1&C1&D2S0=0S95=32\0", 23));
    // The baud code is stored low byte first at offsets 22 and 23, so 192 is C0 00.
    EXPECT_EQ(static_cast<uint8_t>(bytes[22]) | static_cast<uint8_t>(bytes[23]) << 8, 192);
    struct stat st {};
    ASSERT_EQ(stat(tmp.file("kxsetup.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A record every field of which is in range but far from the defaults, and
// whose unranged bytes (the reserved byte, text after its terminator) hold
// a pattern: what a file written by the program can hold.
std::string valid_image() {
    setup_block r;
    auto* p = reinterpret_cast<uint8_t*>(&r);
    // Each byte differs from its neighbours, so a shifted or swapped field shows up. The value
    // wraps at 256: byte 28 gets 199.
    for (size_t i = 0; i < kSetupSize; ++i) p[i] = static_cast<uint8_t>(i * 7 + 3);
    r.monitor_type = 4;
    r.printer_port = 2;
    r.color_fg = 0;
    r.color_bg = 7;
    r.color_hilite = 15;
    r.com_port = 4;
    r.irq = 7;
    r.parity = 'E';
    r.local_echo = r.cr_to_crlf = r.line_wrap = r.destructive_bs = 1;
    r.redial_on_busy = r.autobaud = 0;
    r.stop_bits = 2;
    r.data_bits = 7;
    r.baud_code = 1152;
    r.rts_cts = r.xon_xoff = 1;
    // The pattern is zero at only one byte in 256 (i = 219 gives 1536), so a text field needs a
    // terminator of its own. Placed at half the width, index 32 of init_string's 64, it leaves
    // pattern bytes behind it that a load or save must not tidy away.
    auto end_text = [](char* field, size_t width) { field[width / 2] = '\0'; };
    end_text(r.init_string, sizeof r.init_string);
    end_text(r.dial_prefix, sizeof r.dial_prefix);
    end_text(r.hangup_string, sizeof r.hangup_string);
    end_text(r.answer_string, sizeof r.answer_string);
    r.emulation = 5;
    r.vt_mode = 2;
    r.vt_newline = 1;
    r.vt_underline_color = 15;
    r.vt_wraparound = 1;
    r.vt_tab_count = 10;
    // Gives 2, 10, 18 up to 74: strictly ascending and between columns 2 and 80, as the repair
    // demands. With a count of 10 every slot is in use.
    for (int i = 0; i < 10; ++i) r.vt_tab_stops[i] = static_cast<int16_t>(2 + 8 * i);
    r.vt102 = 1;
    end_text(r.answerback, sizeof r.answerback);
    end_text(r.net_compunet, sizeof r.net_compunet);
    end_text(r.net_genie, sizeof r.net_genie);
    end_text(r.net_telenet, sizeof r.net_telenet);
    end_text(r.net_tymnet, sizeof r.net_tymnet);
    end_text(r.cis_account, sizeof r.cis_account);
    end_text(r.cis_password, sizeof r.cis_password);
    r.cis_network = 2;
    end_text(r.dj_password, sizeof r.dj_password);
    r.dj_network = 2;
    end_text(r.genie_user_id, sizeof r.genie_user_id);
    end_text(r.genie_password, sizeof r.genie_password);
    for (auto& m : r.macro_text) end_text(m, sizeof m);
    for (int i = 0; i < 10; ++i) r.macro_is_script[i] = static_cast<uint8_t>(i % 2);
    end_text(r.host_init_string, sizeof r.host_init_string);
    end_text(r.host_path, sizeof r.host_path);
    end_text(r.host_password, sizeof r.host_password);
    end_text(r.host_cd_password, sizeof r.host_cd_password);
    r.host_use_passwords = 1;
    r.host_allow_uploads = 0;
    r.host_lock_baud = 1152;
    r.host_lock_baud_index = 9;
    // Counts down from row 24 and column 79, the highest accepted, so each dialog has a position
    // of its own.
    for (int i = 0; i < kPosCount; ++i) {
        r.dialog_pos[i][0] = static_cast<int16_t>(24 - i);
        r.dialog_pos[i][1] = static_cast<int16_t>(79 - i);
    }
    // The length is passed because the record holds zero bytes, at which a plain C string would
    // end.
    return std::string(reinterpret_cast<const char*>(&r), kSetupSize);
}

TEST_F(Setup, RoundTripKeepsEveryByteButTheTimeout) {
    const std::string image = valid_image();
    tmp.write("kxsetup.dat", image);
    // The image has pattern bytes in the time-out, so finding 15 in the saved file shows that the
    // load kept the live value.
    live().tx_timeout = 15;  // a transfer is running
    ASSERT_EQ(setup_load(), 1);
    EXPECT_FALSE(setup_was_repaired());
    setup_save();
    std::string again = tmp.read("kxsetup.dat");
    ASSERT_EQ(again.size(), kSetupSize);
    for (size_t i = 0; i < kSetupSize; ++i) {
        if (i == 28 || i == 29) continue;
        ASSERT_EQ(again[i], image[i]) << "offset " << i;
    }
    EXPECT_EQ(again[28], 15);
    EXPECT_EQ(again[29], 0);
}

TEST_F(Setup, TheProgramsOwnFileLoadsUnchanged) {
    // setup_defaults() leaves the monitor and colours as they are, so they need values in range
    // here; otherwise the load could repair them and the file would not come back unchanged.
    setup_record().monitor_type = 2;
    setup_record().color_fg = 1;
    setup_record().color_bg = setup_record().color_hilite = 7;
    setup_defaults();
    setup_save();
    const std::string saved = tmp.read("kxsetup.dat");
    // Clears the record so that the match below can only come from the file.
    std::memset(&setup_record(), 0, sizeof(setup_block));
    ASSERT_EQ(setup_load(), 1);
    EXPECT_FALSE(setup_was_repaired());
    EXPECT_EQ(std::memcmp(saved.data(), &setup_record(), kSetupSize), 0);
}

// expect_copied is the smaller of the file size and the record's 1690 bytes.
struct SizeCase {
    size_t size;
    size_t expect_copied;
    bool repaired;
};

// Deriving from Setup gives every size its own directory and cleared records.
class SetupFileSize : public Setup, public ::testing::WithParamInterface<SizeCase> {};

// A short file leaves the tail zero, and the zeros that are out of range
// (port 0, 0 data bits...) are then put back to their defaults.
TEST_P(SetupFileSize, LoadsWithoutHarm) {
    const SizeCase c = GetParam();
    std::string image = valid_image();
    // Cuts the image short, or pads it past the record with bytes that must not be read into it.
    image.resize(c.size, '\x5a');
    tmp.write("kxsetup.dat", image);
    ASSERT_EQ(setup_load(), 1);
    setup_block expect{};
    std::memcpy(&expect, image.data(), c.expect_copied);
    // This call also repairs expect in place, so it must come before the byte comparison. That
    // comparison shows only that a load repairs as setup_repair() does; the fixed values for
    // com_port and data_bits below check the result independently.
    EXPECT_EQ(setup_repair(expect) > 0, c.repaired);
    EXPECT_EQ(setup_was_repaired(), c.repaired);
    const auto* rec = reinterpret_cast<const uint8_t*>(&setup_record());
    const auto* want = reinterpret_cast<const uint8_t*>(&expect);
    for (size_t i = 0; i < kSetupSize; ++i) {
        if (i == 28 || i == 29) continue;  // overwritten by the live time-out
        ASSERT_EQ(rec[i], want[i]) << "offset " << i;
    }
    EXPECT_EQ(setup_record().com_port, c.expect_copied > 7 ? 4 : 1);
    EXPECT_EQ(setup_record().data_bits, c.expect_copied > 21 ? 7 : 8);
}

// With 1689 bytes the missing last byte reads as zero, which is in range there, so nothing is
// repaired. Of 5000 bytes only the first 1690 count.
INSTANTIATE_TEST_SUITE_P(Sizes, SetupFileSize,
                         ::testing::Values(SizeCase{0, 0, true}, SizeCase{1, 1, true},
                                           SizeCase{1689, 1689, false}, SizeCase{1690, 1690, false},
                                           SizeCase{5000, 1690, false}));

// One damaged field of an otherwise valid file: the field takes its default
// and nothing else changes.
struct Damage {
    const char* field;
    size_t offset;
    size_t width;  // 1 or 2 bytes
    // Written into the file low byte first and cut to the field's width: -100 in the two-byte
    // baud_code becomes 9C FF.
    int bad;
    int repaired;
};

// Fills the first three members of a Damage, so a row adds only the bad value and the expected
// one.
#define FIELD(f) #f, offsetof(setup_block, f), sizeof(setup_block::f)
// Treats the array as one run of two-byte numbers. For dialog_pos an even index is a row and an
// odd one a column: 13 is dialog_pos[6][1], at byte 26 of the array.
#define AT(f, i) #f "[" #i "]", offsetof(setup_block, f) + 2 * (i), 2
// Rows include values one past a limit, such as com_port 5, and values between accepted ones, such
// as baud code 700. That same 700 becomes 192 in baud_code but 0 in host_lock_baud, since each
// field has its own default.
const Damage kDamage[] = {
    {FIELD(data_bits), 0, 8},
    {FIELD(data_bits), 9, 8},
    {FIELD(parity), 'Z', 'N'},
    {FIELD(parity), 'n', 'N'},
    {FIELD(stop_bits), 9, 1},
    {FIELD(stop_bits), 0, 1},
    {FIELD(baud_code), -100, 192},
    {FIELD(baud_code), 700, 192},
    {FIELD(baud_code), 0, 192},
    {FIELD(monitor_type), 5, 2},
    {FIELD(monitor_type), -1, 2},
    {FIELD(printer_port), 3, 0},
    {FIELD(color_fg), 8, 0},  // the valid image's monitor is an LCD
    {FIELD(color_bg), 200, 7},
    {FIELD(color_hilite), 16, 0},
    {FIELD(com_port), 0, 1},
    {FIELD(com_port), 5, 1},
    {FIELD(irq), 1, 0},
    {FIELD(irq), 8, 0},
    {FIELD(local_echo), 2, 0},
    {FIELD(redial_on_busy), 255, 1},
    {FIELD(autobaud), 7, 1},
    {FIELD(rts_cts), -1, 0},
    {FIELD(xon_xoff), 2, 0},
    {FIELD(emulation), 7, 1},
    {FIELD(emulation), -3, 1},
    {FIELD(vt_mode), 0, 1},
    {FIELD(vt_newline), 3, 2},
    {FIELD(vt_underline_color), 16, 4},
    {FIELD(vt_wraparound), 0, 2},
    {FIELD(vt_tab_count), 11, 9},
    {FIELD(vt_tab_count), -1, 9},
    {FIELD(vt102), 2, 0},
    {FIELD(cis_network), 3, 0},
    {FIELD(dj_network), 0, 1},
    {"macro_is_script[3]", offsetof(setup_block, macro_is_script) + 3, 1, 2, 0},
    {FIELD(host_use_passwords), 9, 0},
    {FIELD(host_allow_uploads), 9, 1},
    {FIELD(host_lock_baud), 700, 0},
    {FIELD(host_lock_baud_index), 10, 0},
    {AT(dialog_pos, 0), 25, 5},
    {AT(dialog_pos, 1), -1, 20},
    {AT(dialog_pos, 13), 80, 14},   // Line Settings' column
    {AT(dialog_pos, 31), 1000, 3},  // phone list entry's column
};
#undef FIELD
#undef AT

// One-byte fields read as unsigned, two-byte fields as signed and low byte first. The casts to
// uint8_t matter where char is signed: the C0 of 192 would otherwise extend its sign and turn the
// result into -64.
int read_field(const std::string& b, size_t off, size_t width) {
    if (width == 1) return static_cast<uint8_t>(b[off]);
    return static_cast<int16_t>(static_cast<uint8_t>(b[off]) | static_cast<uint8_t>(b[off + 1]) << 8);
}

TEST_F(Setup, DamagedFieldsTakeTheirDefaults) {
    const std::string valid = valid_image();
    for (const Damage& d : kDamage) {
        SCOPED_TRACE(::testing::Message() << d.field << " = " << d.bad);
        // A fresh copy for each row, so damage does not add up from one row to the next.
        std::string image = valid;
        image[d.offset] = static_cast<char>(d.bad & 0xFF);
        if (d.width == 2) image[d.offset + 1] = static_cast<char>((d.bad >> 8) & 0xFF);
        tmp.write("kxsetup.dat", image);
        ASSERT_EQ(setup_load(), 1);
        EXPECT_TRUE(setup_was_repaired());
        std::string got(reinterpret_cast<const char*>(&setup_record()), kSetupSize);
        EXPECT_EQ(read_field(got, d.offset, d.width), d.repaired);
        // Live values are the repaired ones too.
        std::string lv(reinterpret_cast<const char*>(&live()), kSetupSize);
        EXPECT_EQ(read_field(lv, d.offset, d.width), d.repaired);
        // A tab count out of range puts the default stops back with it.
        const size_t tail = d.offset == offsetof(setup_block, vt_tab_count) ? 22 : d.width;
        for (size_t i = 0; i < kSetupSize; ++i) {
            if (i == 28 || i == 29 || (i >= d.offset && i < d.offset + tail)) continue;
            ASSERT_EQ(got[i], valid[i]) << "offset " << i;
        }
    }
}

TEST_F(Setup, DamagedTabStopsTakeTheDefaultStops) {
    const int16_t bad[][10] = {
        {9, 9, 25, 33, 41, 49, 57, 65, 73, 80},   // not strictly ascending
        {1, 17, 25, 33, 41, 49, 57, 65, 73, 80},  // column 1
        {9, 17, 25, 33, 41, 49, 57, 65, 73, 81},  // past column 80
    };
    for (const auto& stops : bad) {
        std::string image = valid_image();
        // stops is a reference to the whole array, so sizeof gives all 20 bytes. The image's count
        // stays 10, which brings the last stop, 80 or 81, into the check.
        std::memcpy(image.data() + offsetof(setup_block, vt_tab_stops), stops, sizeof stops);
        tmp.write("kxsetup.dat", image);
        ASSERT_EQ(setup_load(), 1);
        EXPECT_TRUE(setup_was_repaired());
        EXPECT_EQ(live().vt_tab_count, 9);
        const int16_t want[10] = {9, 17, 25, 33, 41, 49, 57, 65, 73, 0};
        for (int i = 0; i < 10; ++i) EXPECT_EQ(live().vt_tab_stops[i], want[i]) << i;
    }
}

TEST_F(Setup, TextFieldsEndWithinTheirWidth) {
    std::string image = valid_image();
    // Fills each field to its full width with no terminator. The load has to end the text in the
    // last byte, so 64 bytes keep 63 characters, 81 keep 80 and 11 keep 10, and this counts as a
    // repair. The offset 81 * 9 picks the last macro, macro_text[9].
    std::memset(image.data() + offsetof(setup_block, init_string), 'A', 64);
    std::memset(image.data() + offsetof(setup_block, macro_text) + 81 * 9, 'M', 81);
    std::memset(image.data() + offsetof(setup_block, host_cd_password), 'P', 11);
    tmp.write("kxsetup.dat", image);
    ASSERT_EQ(setup_load(), 1);
    EXPECT_TRUE(setup_was_repaired());
    EXPECT_EQ(std::string(live().init_string), std::string(63, 'A'));
    EXPECT_EQ(std::string(live().macro_text[9]), std::string(80, 'M'));
    EXPECT_EQ(std::string(live().host_cd_password), std::string(10, 'P'));
}

// Only a missing file gives 0; an empty one still loads, as the size 0 case above shows.
TEST_F(Setup, MissingFileIsNotLoaded) { EXPECT_EQ(setup_load(), 0); }

TEST_F(Setup, UnwritableDirectoryReportsOnceTheScreenIsUp) {
    // Static, so the lambda can reach it without a capture. It keeps its text if the test is
    // repeated in one process, hence the clear.
    static std::string reported;
    reported.clear();
    setup_ui_hooks().error = [](const char* text) { reported = text; };
    // A directory that does not exist makes the save fail for root too, which permission bits
    // would not.
    dirs().help_dir = tmp.path() + "/missing-dir";
    setup_defaults();
    setup_save();
    EXPECT_EQ(reported, "");  // before the main screen: silent
    setup_set_main_screen_up(true);
    setup_save();
    EXPECT_EQ(reported, "Disk Write Protected");
    // The hook outlives this test and SetUp() does not reset it, so it is removed here.
    setup_ui_hooks().error = nullptr;
}

TEST_F(Setup, FailedSaveLeavesTheOldFile) {
    setup_defaults();
    setup_save();
    std::string before = tmp.read("kxsetup.dat");
    // Mode 0500 stops new files being made in the directory, but an existing file could still be
    // opened and written. The old bytes survive only if the save never writes into kxsetup.dat
    // directly.
    chmod(tmp.path().c_str(), 0500);
    setup_record().baud_code = 24;
    setup_save();
    // Gives write permission back before the check, so that the directory can be emptied
    // afterwards.
    chmod(tmp.path().c_str(), 0700);
    if (geteuid() != 0) {  // root writes anyway
        EXPECT_EQ(tmp.read("kxsetup.dat"), before);
    }
}

// A directory that already ends in a slash, the root included, gets no second one.
TEST(PathJoin, AddsExactlyOneSlash) {
    EXPECT_EQ(path_join("/", "kxsetup.dat"), "/kxsetup.dat");
    EXPECT_EQ(path_join("/home/u/", "a"), "/home/u/a");
    EXPECT_EQ(path_join("/home/u", "a"), "/home/u/a");
    EXPECT_EQ(drive_check("/anything"), 0);
}

}  // namespace
