// Chat mode's split screen through the program, and the Host Mode Setup
// dialog's checks and Save.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/menu_tree.h"
#include "host/chat.h"
#include "host/host.h"
#include "platform/idle.h"
#include "rig/program.h"
#include "rig/rig.h"
#include "settings/emulation.h"
#include "settings/setup.h"
#include "settings/views.h"
#include "term/chat_flag.h"
#include "term/scr.h"
#include "term/term_screen.h"

namespace {

// The idle hook plays a user who dismisses whatever waits. A wait without a deadline gets Esc,
// while a timed wait goes on to the simulated far end. Before either, all 25 rows are stored in
// seen, so a test can still ask about a box that has already closed.
class ChatMode : public ::testing::Test {
protected:
    void SetUp() override {
        // A box that waits gets Esc; what it said is remembered.
        platform::set_idle_hook([this](uint64_t deadline) {
            for (int row = 0; row < 25; ++row) seen.insert(rig::row_text(row));
            if (deadline == platform::kForever) {
                rig::press(rig::key(platform::scan::Esc));
                return;
            }
            program.far().idle(deadline);
        });
    }
    // The hook captures this, so it must be gone before the fixture is destroyed.
    void TearDown() override { platform::set_idle_hook(nullptr); }
    bool saw(const std::string& text) const {
        for (const std::string& r : seen)
            if (r.find(text) != std::string::npos) return true;
        return false;
    }
    rig::Program program;
    std::set<std::string> seen;
};

TEST_F(ChatMode, SplitsTheScreenAndGivesItBack) {
    // Chat mode forces this to 1 and has to put the earlier value back, whatever it was.
    const int crlf = live().cr_to_crlf;
    chat_toggle();
    ASSERT_TRUE(chat_mode_active());
    EXPECT_TRUE(menu_tree_checked(Cmd::ChatMode));
    // The divider takes row 20, so the terminal's region ends at 19 instead of 24 until chat is
    // over.
    EXPECT_EQ(rig::row_text(20), std::string(80, static_cast<char>(205)));
    EXPECT_EQ(term_screen().region().last, 19);
    EXPECT_EQ(live().cr_to_crlf, 1);
    // Typed keys go to the message, Enter sends it.
    program.user_types("hi there\r");
    EXPECT_EQ(program.sent(), "hi there\r\n");
    chat_toggle();
    EXPECT_FALSE(chat_mode_active());
    EXPECT_FALSE(menu_tree_checked(Cmd::ChatMode));
    EXPECT_EQ(term_screen().region().last, 24);
    EXPECT_EQ(live().cr_to_crlf, crlf);
    EXPECT_NE(rig::row_text(20), std::string(80, static_cast<char>(205)));
}

TEST_F(ChatMode, InsModeShowsItsMarker) {
    chat_toggle();
    program.run();
    rig::press(rig::key(platform::scan::Ins));
    program.run();
    EXPECT_EQ(rig::row_text(20, 76, 3), "Ins");
    chat_toggle();
}

TEST_F(ChatMode, RefusedInVt100AndTheScreenStays) {
    set_live_emulation(Emulation::Vt100);
    // Taken after the emulation change, so a difference below can come only from chat_toggle and
    // its box.
    const std::vector<std::string> before = rig::rows(1, 24);
    chat_toggle();
    EXPECT_FALSE(chat_mode_active());
    EXPECT_TRUE(saw("Chat Mode not compatible with vt100 or vt102 emulations."));
    EXPECT_EQ(rig::rows(1, 24), before);
}

TEST_F(ChatMode, TheDialerEndsItThroughChatsOwnEnd) {
    chat_toggle();
    ASSERT_TRUE(chat_mode_active());
    chat_mode_end();
    EXPECT_FALSE(chat_mode_active());
    EXPECT_EQ(term_screen().region().last, 24);
    EXPECT_FALSE(menu_tree_checked(Cmd::ChatMode));
}

// Derives from ChatMode for its hook: a dialog left open by a refusal, or by Save, gets Esc
// instead of blocking the test.
class HostSetup : public ChatMode {
protected:
    template <size_t N>
    static void set(char (&field)[N], const char* text) {
        // snprintf cuts the text to N - 1 characters and ends it with a zero, so a long path
        // cannot run over the next field of the setup block.
        std::snprintf(field, N, "%s", text);
    }
};

struct SetupCase {
    const char* name;
    const char* path;  // "" the test's directory
    bool use_passwords;
    const char* password;
    const char* error;  // "" none
};

TEST_F(HostSetup, ChecksOnOk) {
    // The second and third rows differ only in the password switch: the same empty password is
    // refused with it on and accepted with it off.
    const SetupCase cases[] = {
        {"a path that does not exist", "/no/such/dir", false, "", "Host Path does not exist"},
        {"passwords on, none given", "", true, "", "No Password specified"},
        {"passwords off, none given", "", false, "", ""},
        {"passwords on, one given", "", true, "pw", ""},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so rows kept from an earlier refusal would count as this
        // case's message.
        seen.clear();
        setup_block& l = live();
        set(l.host_path, *c.path ? c.path : program.dir().path().c_str());
        l.host_use_passwords = c.use_passwords ? 1 : 0;
        set(l.host_password, c.password);
        // Enter on the first field is Ok; a refusal leaves the dialog open
        // for the Esc that follows the box's.
        rig::press({13, platform::scan::Enter});
        host_setup_dialog();
        // An empty text is found in any stored row, so for the accepted cases saw() is false only
        // if seen is empty: the dialog must close on the queued Enter without going idle once.
        EXPECT_EQ(saw(c.error), *c.error != 0) << c.error;
        if (*c.error) {
            EXPECT_FALSE(saw("Host Path does not exist") && saw("No Password specified"));
        }
    }
}

TEST_F(HostSetup, SaveWritesTheRecordOwnerOnly) {
    setup_block& l = live();
    set(l.host_path, program.dir().path().c_str());
    l.host_use_passwords = 1;
    set(l.host_password, "pw");
    set(l.host_cd_password, "cd");
    // A setup file others could read before.
    setup_save();
    // Widened on purpose, so that the mode check shows Save tightening an existing file and not
    // just creating a new one privately.
    chmod(program.dir().file("kxsetup.dat").c_str(), 0644);
    rig::press(rig::alt('s'));
    host_setup_dialog();
    EXPECT_STREQ(setup_record().host_password, "pw");
    EXPECT_STREQ(setup_record().host_cd_password, "cd");
    EXPECT_EQ(setup_record().host_use_passwords, 1);
    struct stat st {};
    ASSERT_EQ(stat(program.dir().file("kxsetup.dat").c_str(), &st), 0);
    // 077 masks the group and other bits: 0644 leaves 044, while 0600 leaves 0.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

}  // namespace
