#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "settings/dirs.h"
#include "settings/setup.h"
#include "rig/tempdir.h"

namespace {

class Setup : public ::testing::Test {
protected:
    void SetUp() override {
        dirs().help_dir = tmp.path();
        std::memset(&setup_record(), 0, sizeof(setup_block));
        std::memset(&live(), 0, sizeof(setup_block));
        live().tx_timeout = 3;
        setup_set_main_screen_up(false);
    }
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
    const int16_t stops[10] = {9, 17, 25, 33, 41, 49, 57, 65, 73, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(s.vt_tab_stops[i], stops[i]) << i;
    EXPECT_EQ(s.dj_network, 1);
    EXPECT_STREQ(s.host_init_string, "ATS0=1V1X1&C1&D2");
    EXPECT_EQ(std::string(s.host_path), tmp.path());
    EXPECT_EQ(s.host_allow_uploads, 1);
    EXPECT_EQ(s.dialog_pos[kPosMessage][0], 5);
    EXPECT_EQ(s.dialog_pos[kPosMessage][1], 20);
    EXPECT_EQ(s.dialog_pos[kPosAccountInfo][1], 0);
    EXPECT_EQ(s.dialog_pos[kPosPhoneEntry][0], 1);
    EXPECT_EQ(s.dialog_pos[kPosPhoneEntry][1], 3);
}

TEST_F(Setup, DefaultsLeaveMonitorAndColours) {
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
    EXPECT_EQ(bytes.substr(30, 23), std::string("AT&FW1&C1&D2S0=0S95=32\0", 23));
    EXPECT_EQ(static_cast<uint8_t>(bytes[22]) | static_cast<uint8_t>(bytes[23]) << 8, 192);
    struct stat st {};
    ASSERT_EQ(stat(tmp.file("kxsetup.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Setup, RoundTripKeepsEveryByteButTheTimeout) {
    std::string image(kSetupSize, '\0');
    for (size_t i = 0; i < kSetupSize; ++i) image[i] = static_cast<char>(i * 7 + 3);
    tmp.write("kxsetup.dat", image);
    live().tx_timeout = 15;  // a transfer is running
    ASSERT_EQ(setup_load(), 1);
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

struct SizeCase {
    size_t size;
    size_t expect_copied;
};

class SetupFileSize : public Setup, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SetupFileSize, LoadsWithoutHarm) {
    const SizeCase c = GetParam();
    std::string image(c.size, '\x5a');
    tmp.write("kxsetup.dat", image);
    ASSERT_EQ(setup_load(), 1);
    const auto* rec = reinterpret_cast<const uint8_t*>(&setup_record());
    for (size_t i = 0; i < kSetupSize; ++i) {
        if (i == 28 || i == 29) continue;  // overwritten by the live time-out
        ASSERT_EQ(rec[i], i < c.expect_copied ? 0x5a : 0) << "offset " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SetupFileSize,
                         ::testing::Values(SizeCase{0, 0}, SizeCase{1, 1}, SizeCase{1689, 1689},
                                           SizeCase{1690, 1690}, SizeCase{5000, 1690}));

TEST_F(Setup, MissingFileIsNotLoaded) { EXPECT_EQ(setup_load(), 0); }

TEST_F(Setup, UnwritableDirectoryReportsOnceTheScreenIsUp) {
    static std::string reported;
    reported.clear();
    setup_ui_hooks().error = [](const char* text) { reported = text; };
    dirs().help_dir = tmp.path() + "/missing-dir";
    setup_defaults();
    setup_save();
    EXPECT_EQ(reported, "");  // before the main screen: silent
    setup_set_main_screen_up(true);
    setup_save();
    EXPECT_EQ(reported, "Disk Write Protected");
    setup_ui_hooks().error = nullptr;
}

TEST_F(Setup, FailedSaveLeavesTheOldFile) {
    setup_defaults();
    setup_save();
    std::string before = tmp.read("kxsetup.dat");
    chmod(tmp.path().c_str(), 0500);
    setup_record().baud_code = 24;
    setup_save();
    chmod(tmp.path().c_str(), 0700);
    if (geteuid() != 0) {  // root writes anyway
        EXPECT_EQ(tmp.read("kxsetup.dat"), before);
    }
}

TEST(PathJoin, AddsExactlyOneSlash) {
    EXPECT_EQ(path_join("/", "kxsetup.dat"), "/kxsetup.dat");
    EXPECT_EQ(path_join("/home/u/", "a"), "/home/u/a");
    EXPECT_EQ(path_join("/home/u", "a"), "/home/u/a");
    EXPECT_EQ(drive_check("/anything"), 0);
}

}  // namespace
