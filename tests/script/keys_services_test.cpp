// The macro keys (expansion, local echo, a script macro), their dialog,
// Network Numbers and Account Information, and the online-service
// commands' choice of script.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "config/cfg_keys_services.h"
#include "dial/dial.h"
#include "script_fixture.h"
#include "settings/dirs.h"
#include "settings/setup.h"

namespace {

using scripttest::ScriptProgram;

// N is deduced from the field's own array type, so a text too long for the field is cut to N - 1
// characters and still ends in a null.
template <size_t N>
void set(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text);
}

struct MacroCase {
    const char* text;
    bool script;
    bool echo;
    std::string sent;
    std::vector<std::string> boxes;
};

// In the second row \13 gives CR and \27 gives ESC, while \013 gives CR followed by a plain 3. A
// bad escape sends nothing, not even the text before it. The last row is the first row's text with
// the script flag set, so it is taken as a file name and ends in two boxes.
const MacroCase kMacros[] = {
    {"ATDT5551234\\r", false, false, "ATDT5551234\r", {}},
    {"a\\13b\\013c\\27[0m", false, false, "a\rb\r3c\x1b[0m", {}},
    {"bad \\0 escape", false, false, "", {"<Script error - unrecoginzable character>"}},
    {"ends in \\", false, false, "", {"<Script error - unrecoginzable character>"}},
    {"", false, false, "", {}},
    {"echoed", false, true, "echoed", {}},
    {"mac.srp", true, false, "from the script", {}},
    {"ATDT5551234\\r", true, false, "", {"Cannot find script file", "Unable to open script file"}},
};

TEST_F(ScriptProgram, MacroKeysSendTheirTextsOrRunTheirScripts) {
    program.dir().write("mac.srp", "OUT \"from the script\"\n");
    for (const MacroCase& c : kMacros) {
        SCOPED_TRACE(c.text);
        boxes.clear();
        // Reading sent() also empties it, so this call drops what the previous row left and the
        // comparison below sees this row alone.
        program.sent();
        set(live().macro_text[3], c.text);
        live().macro_is_script[3] = c.script ? 1 : 0;
        live().local_echo = c.echo ? 1 : 0;
        macro_send(3);
        EXPECT_EQ(program.sent(), c.sent);
        EXPECT_EQ(boxes, c.boxes);
        if (c.echo) {
            EXPECT_NE(rig::find_row(c.text), -1);
        }
    }
}

TEST_F(ScriptProgram, F1ToF10AreTheMacroKeysAndNoOtherKey) {
    for (int k = 0; k < 10; ++k) set(live().macro_text[k], ("m" + std::to_string(k + 1)).c_str());
    EXPECT_TRUE(macro_key(platform::scan::F1));
    EXPECT_TRUE(macro_key(platform::scan::F10));
    EXPECT_FALSE(macro_key(platform::scan::AltF1));
    EXPECT_FALSE(macro_key(platform::scan::F1 - 1));
    // F1 sends entry 0 and F10 entry 9; the two refused keys add nothing to the line.
    EXPECT_EQ(program.sent(), "m1m10");
}

TEST_F(ScriptProgram, TheMacroDialogTakesTextsAndFlagsAndSavesItsSet) {
    set(live().macro_text[5], "old F6");
    // F6's field: a new text; F7's box (Tab, Tab, Tab, Space): the script flag.
    rig::type("x.srp");
    for (int i = 0; i < 3; ++i) rig::press({9, platform::scan::Tab});
    rig::press({' ', 0x39});
    // Alt+S is what carries the entries into the setup record. Esc comes last to end the dialog,
    // and the saved entries stay live all the same.
    rig::press(rig::alt('s'));
    rig::press({27, platform::scan::Esc});
    // The dialog runs until a key closes it, so the whole run of keys is queued before this call.
    cfg_macro_keys(2);
    EXPECT_STREQ(live().macro_text[5], "x.srp");
    EXPECT_EQ(live().macro_is_script[6], 1);
    EXPECT_STREQ(setup_record().macro_text[5], "x.srp");
    EXPECT_EQ(setup_record().macro_is_script[6], 1);
    EXPECT_EQ(setup_record().macro_is_script[0], 0);
    // Cancel keeps the live entries.
    rig::type("gone");
    rig::press(rig::alt('c'));
    cfg_macro_keys(2);
    EXPECT_STREQ(live().macro_text[5], "x.srp");
}

TEST_F(ScriptProgram, AccountInformationShowsPasswordsAsAsterisks) {
    set(live().cis_account, "70000,1");
    set(live().cis_password, "sesame");
    live().dj_network = 1;
    std::string shown;
    // This hook takes the place of the fixture's and reads the screen while the dialog waits for a
    // key, since cfg_account_info returns only after the dialog has closed. Once shown is filled,
    // later waits go on to the fixture's idle().
    platform::set_idle_hook([&](uint64_t d) {
        if (shown.empty() && rig::find_row(" Account Information ") >= 0) {
            for (int r = 0; r < 25; ++r) shown += rig::row_text(r);
            rig::press({27, platform::scan::Esc});
            return;
        }
        idle(d);
    });
    cfg_account_info();
    EXPECT_NE(shown.find("70000,1"), std::string::npos);
    EXPECT_NE(shown.find("******"), std::string::npos);
    EXPECT_EQ(shown.find("sesame"), std::string::npos);
}

TEST_F(ScriptProgram, TheNetworkGroupsOpenOnTheLiveNetworksAndOkKeepsThem) {
    for (int dj : {1, 2})
        for (int cis : {0, 1, 2}) {
            live().dj_network = static_cast<int16_t>(dj);
            live().cis_network = static_cast<int16_t>(cis);
            // Alt+O is the one key given, so a group that opened on the wrong item would store
            // that item and fail the checks below.
            rig::press(rig::alt('o'));
            cfg_account_info();
            EXPECT_EQ(live().dj_network, dj);
            EXPECT_EQ(live().cis_network, cis);
        }
    // The Dow Jones group's second item is Tymnet (2).
    live().dj_network = 1;
    // Four Tabs lead from the first field to the Dow Jones group, where Down moves from item 1 to
    // item 2.
    for (int i = 0; i < 4; ++i) rig::press({9, platform::scan::Tab});
    rig::press(rig::key(platform::scan::Down));
    rig::press(rig::alt('o'));
    cfg_account_info();
    EXPECT_EQ(live().dj_network, 2);
}

TEST_F(ScriptProgram, SavingAnEmptyGeniePasswordMakesGenieIncomplete) {
    set(live().net_genie, "5551000");
    set(live().genie_user_id, "me");
    set(live().genie_password, "pw");
    // The password field: six Tabs from the first field, then it is emptied.
    for (int i = 0; i < 6; ++i) rig::press({9, platform::scan::Tab});
    rig::press(rig::key(platform::scan::End));
    for (int i = 0; i < 3; ++i) rig::press({8, platform::scan::Backspace});
    rig::press(rig::alt('s'));
    rig::press({27, platform::scan::Esc});
    cfg_account_info();
    EXPECT_STREQ(setup_record().genie_password, "");
    // The number and the user id are still filled, so the emptied password alone makes the command
    // refuse.
    EXPECT_EQ(svc_genie(), 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Account Information Is Incomplete"}));
}

TEST_F(ScriptProgram, NetworkNumbersKeepFortyCharacters) {
    const std::string forty = "1234567890123456789012345678901234567890";
    rig::type(forty);
    rig::press(rig::alt('o'));
    cfg_network_numbers();
    EXPECT_EQ(std::string(live().net_compunet), forty);
}

// One call of svc_script_for: the settings, the script it must name and whether it must report
// account information as missing. The two results are separate: a row can name a script and still
// expect missing.
struct Choice {
    Service service;
    int network;
    int baud;
    const char* script;  // null: none
    bool missing;
    void (*fields)(setup_block&);
};

void all_filled(setup_block& l) {
    for (char* f : {l.net_compunet, l.net_genie, l.net_telenet, l.net_tymnet, l.cis_account, l.cis_password,
                    l.dj_password, l.genie_user_id, l.genie_password})
        std::snprintf(f, 20, "%s", "x");
}
void no_telenet(setup_block& l) {
    all_filled(l);
    l.net_telenet[0] = 0;
}
// Relies on the caller having zeroed the other fields: Dow Jones on network 2 must be content with
// its password and the net_tymnet number.
void only_dow_jones(setup_block& l) {
    std::memset(l.cis_account, 0, sizeof l.cis_account);
    std::snprintf(l.dj_password, 10, "%s", "p");
    std::snprintf(l.net_tymnet, 10, "%s", "5");
}

// Up to 1200 baud network 1 takes the plain script, at 2400 and above the one ending in 24. A
// network number the service does not know gives no script and reports nothing missing.
const Choice kChoices[] = {
    {Service::Compuserve, 0, 2400, "cs.srp", false, all_filled},
    {Service::Compuserve, 1, 2400, "cstel24.srp", false, all_filled},
    {Service::Compuserve, 1, 1200, "cstel.srp", false, all_filled},
    {Service::Compuserve, 1, 300, "cstel.srp", false, all_filled},
    {Service::Compuserve, 1, 9600, "cstel24.srp", true, no_telenet},
    {Service::Compuserve, 2, 1200, "cstym.srp", false, all_filled},
    {Service::Compuserve, 3, 1200, nullptr, false, all_filled},
    {Service::DowJones, 1, 1200, "dowtel.srp", false, all_filled},
    {Service::DowJones, 1, 19200, "dowtel24.srp", false, all_filled},
    {Service::DowJones, 2, 1200, "dowtym.srp", false, only_dow_jones},
    {Service::DowJones, 0, 1200, nullptr, false, all_filled},
    {Service::Genie, 0, 2400, "genie.srp", false, all_filled},
    {Service::Genie, 0, 2400, "genie.srp", true, no_telenet},
};

TEST_F(ScriptProgram, TheServiceCommandsChooseTheirScript) {
    for (const Choice& c : kChoices) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.service)) + " net " + std::to_string(c.network) + " at " +
                     std::to_string(c.baud));
        setup_block& l = live();
        // One memset clears the run of fields from net_compunet to the end of genie_password, so
        // these two must stay the first and last of the group in setup_block. Without it a row
        // would keep fields filled by the row before.
        std::memset(l.net_compunet, 0, &l.genie_password[0] + sizeof l.genie_password - l.net_compunet);
        c.fields(l);
        // A blank net_telenet does not make Genie incomplete, so its row has the password blanked
        // as well.
        if (c.fields == no_telenet && c.service == Service::Genie) l.genie_password[0] = 0;
        l.cis_network = static_cast<int16_t>(c.service == Service::Compuserve ? c.network : 0);
        l.dj_network = static_cast<int16_t>(c.service == Service::DowJones ? c.network : 1);
        // baud_code counts in hundreds: 2400 becomes 24 and 19200 becomes 192.
        l.baud_code = static_cast<int16_t>(c.baud / 100);
        bool missing = false;
        const char* s = svc_script_for(c.service, &missing);
        if (!c.script) EXPECT_EQ(s, nullptr);
        else EXPECT_STREQ(s, c.script);
        EXPECT_EQ(missing, c.missing);
    }
}

TEST_F(ScriptProgram, CompuserveRunsItsScriptAndLogsOffAtTheNextHangUpWhateverTheResult) {
    all_filled(live());
    live().cis_network = 1;
    live().baud_code = 24;
    program.reopen();
    // The far end never sends the awaited text, so the script sends hello and then fails on its
    // second line.
    program.dir().write("cstel24.srp", "OUT \"hello\"\nIN \"never\" 1\n");
    dirs().help_dir = program.dir().path();
    EXPECT_FALSE(dial_cis_logged_on());
    EXPECT_EQ(svc_compuserve(), 0);
    EXPECT_EQ(program.sent(), "hello");
    EXPECT_TRUE(dial_cis_logged_on()) << "a failed log-on still logs off";
    dial_hangup();
    EXPECT_EQ(program.sent().substr(0, 4), "OFF\r");
    EXPECT_FALSE(dial_cis_logged_on());
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error line 2  <Script error IN - timed out on input>"}));
}

TEST_F(ScriptProgram, IncompleteAccountInformationRunsNoScriptAndSetsNoFlag) {
    live().cis_network = 0;
    EXPECT_EQ(svc_compuserve(), 0);
    EXPECT_FALSE(dial_cis_logged_on());
    EXPECT_EQ(boxes, (std::vector<std::string>{"Account Information Is Incomplete"}));
}

TEST_F(ScriptProgram, GenieRunsItsScriptWithoutReopeningThePort) {
    all_filled(live());
    // gpass sends the live genie_password, which all_filled set to x.
    program.dir().write("genie.srp", "OUT gpass\n");
    dirs().help_dir = program.dir().path();
    const int reconfigures = far().reconfigures();
    EXPECT_EQ(svc_genie(), 1);
    EXPECT_EQ(far().reconfigures(), reconfigures);
    EXPECT_EQ(program.sent(), "x");
    EXPECT_FALSE(dial_cis_logged_on());
}

}  // namespace
