// Terminal Options and VT100/102 Setup through their keys.
#include <cstdio>
#include <string>
#include <vector>

#include "cfg_fixture.h"
#include "config/cfg.h"
#include "serial/com.h"
#include "settings/views.h"
#include "term/chat_flag.h"
#include "term/scr.h"
#include "term/vt.h"
#include "ui/wn.h"

namespace {

using cfgtest::Cfg;
using cfgtest::down;
using platform::Key;
namespace sc = platform::scan;

constexpr int kListTabs = 8;  // Tabs from box 0 to the emulation list
Key space() { return rig::ch(' '); }

// Up to the list's first line, ANSI; Down n times reaches list line n
// (emulation n up to VT102, 5 Xterm).
void choose_emulation(int e) {
    for (int i = 0; i < kListTabs; ++i) rig::press({9, sc::Tab});
    for (int i = 0; i < 5; ++i) rig::press(rig::key(sc::Up));
    for (int i = 0; i < e; ++i) rig::press(down());
    rig::press({13, sc::Enter});
}

TEST_F(Cfg, TerminalOptionsSaveStoresBoxesEmulationAndVariant) {
    keys({space()});  // Local echo
    choose_emulation(4);
    keys({rig::alt('s')});
    later(500, [this] {
        saved_size = tmp.read("kxsetup.dat").size();
        focus_after_save = cfg_terminal_dialog()->focus;
        rig::press(enter());
    });
    cfg_terminal_options();
    EXPECT_EQ(saved_size, kSetupSize);
    EXPECT_EQ(focus_after_save, 11);
    const setup_block& r = setup_record();
    EXPECT_EQ(r.local_echo, 1);
    EXPECT_EQ(r.emulation, 4);
    EXPECT_EQ(r.vt102, 1);
    EXPECT_EQ(r.vt_mode, 1);
    EXPECT_TRUE(vt_program().vt102()) << "Ok started the VT102 afresh";
    EXPECT_NE(rig::row_text(0, 57, 23).find("VT102"), std::string::npos);
}

// Xterm, the list's sixth line after VT102, is stored as 6 and starts the
// VT interpreter as xterm; telnet hosts learn xterm-256color.
TEST_F(Cfg, TerminalOptionsOffersXtermAfterVt102) {
    choose_emulation(5);
    keys({rig::alt('s')});
    later(500, [] { rig::press(enter()); });
    cfg_terminal_options();
    EXPECT_EQ(setup_record().emulation, 6);
    EXPECT_EQ(live().emulation, 6);
    EXPECT_TRUE(vt_program().xterm());
    EXPECT_TRUE(vt_program().vt102());
    EXPECT_EQ(serial::terminal_type(), "xterm-256color");
    EXPECT_NE(rig::row_text(0, 57, 23).find("Xterm"), std::string::npos);
    // Back to VT102: the interpreter is a VT102 again.
    choose_emulation(4);
    keys({rig::alt('o')});
    cfg_terminal_options();
    EXPECT_EQ(live().emulation, 4);
    EXPECT_FALSE(vt_program().xterm());
}

TEST_F(Cfg, TerminalOptionsCancelRestoresTheEmulationNotTheBoxes) {
    keys({space()});
    choose_emulation(0);  // TTY to ANSI
    later(500, [this] {
        shown = rig::row_text(2 + 1 + 10, 12 + 1 + 22, 4);
        rig::press(esc());
    });
    cfg_terminal_options();
    EXPECT_EQ(shown, "ANSI");
    EXPECT_EQ(live().emulation, 1);
    EXPECT_EQ(live().local_echo, 1);  // a box is the switch: not undone
    EXPECT_EQ(setup_record().local_echo, 0);
}

// Save then Cancel or Esc: what was saved stays live, on row 0 too (the
// session and the file agree); only choices made after the Save go back.
TEST_F(Cfg, TerminalOptionsCancelAfterSaveKeepsTheSavedEmulation) {
    struct Case {
        const char* name;
        Key close;
    } cases[] = {{"Esc", esc()}, {"Cancel", rig::alt('c')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        live().emulation = 1;
        choose_emulation(4);
        keys({rig::alt('s')});
        later(500, [&] {
            shown = rig::row_text(0, 57, 23);
            choose_emulation(0);  // after the Save: undone by the close
            rig::press(c.close);
        });
        cfg_terminal_options();
        EXPECT_NE(shown.find("VT102"), std::string::npos) << "row 0 right after Save: " << shown;
        EXPECT_EQ(live().emulation, 4);
        EXPECT_EQ(live().vt102, 1);
        EXPECT_EQ(setup_record().emulation, 4);
        EXPECT_NE(rig::row_text(0, 57, 23).find("VT102"), std::string::npos);
        EXPECT_TRUE(vt_program().vt102());
    }
}

TEST_F(Cfg, VtFiftyTwoSavedKeepsItsMode) {
    choose_emulation(3);
    keys({rig::alt('s'), enter()});
    cfg_terminal_options();
    EXPECT_EQ(setup_record().emulation, 3);
    EXPECT_EQ(setup_record().vt_mode, 2);
    EXPECT_FALSE(vt_program().ansi());
}

TEST_F(Cfg, EditOpensTheVtSetupOnlyForVt100AndVt102) {
    struct Case {
        int emulation;
        bool opens;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emulation);
        choose_emulation(c.emulation);
        keys({rig::alt('e')});
        bool opened = false;
        later(500, [&] {
            opened = rig::find_row(" VT100/102 Setup ") >= 0;
            rig::press(esc());
            if (opened) rig::press(rig::alt('c'));
        });
        cfg_terminal_options();
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(wn_open_count(), 0);
    }
}

TEST_F(Cfg, ChatModeRefusesVt100AndVt102) {
    set_chat_mode_active(true);
    // The refusal's box takes the keys queued behind it: Ok follows it.
    watch_for(kChatVtRefusal, {enter(), rig::alt('o')});
    choose_emulation(4);
    cfg_terminal_options();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(live().emulation, 1);
    EXPECT_EQ(live().vt102, 0);  // a refusal changes nothing
    seen = 0;
    choose_emulation(3);  // VT52 is allowed
    keys({rig::alt('o')});
    cfg_terminal_options();
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(live().emulation, 3);
}

// A live VT102 stays a VT102 (row 0, the variant, the DA reply) when VT100
// is refused during chat mode.
TEST_F(Cfg, ChatModeRefusalKeepsTheLiveVariant) {
    choose_emulation(4);
    keys({rig::alt('o')});
    cfg_terminal_options();
    set_chat_mode_active(true);
    watch_for(kChatVtRefusal, {enter(), rig::alt('o')});
    choose_emulation(2);
    cfg_terminal_options();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(live().emulation, 4);
    EXPECT_EQ(live().vt102, 1);
    EXPECT_EQ(live().vt_mode, 1);
    EXPECT_TRUE(vt_program().vt102());
}

TEST_F(Cfg, ResetGivesTheTerminalItsWholeAreaAndDefaultAttribute) {
    TermScreen& t = term_screen();
    t.set_area(3, 20);
    t.set_region(5, 10);
    t.set_attr(0x4E);
    keys({rig::alt('r'), esc()});
    cfg_terminal_options();
    EXPECT_EQ(t.region().first, 1);
    EXPECT_EQ(t.region().last, 24);
    EXPECT_EQ(t.area().first, 1);
    EXPECT_EQ(t.area().last, 24);
    EXPECT_EQ(t.attr(), t.default_attr());
}

// VT100/102 Setup, opened through Edit with VT100 chosen. Focus starts on
// its first box; Tab three times reaches the tab stop field.
void open_vt_setup() {
    choose_emulation(2);
    rig::press(rig::alt('e'));
}

TEST_F(Cfg, InvalidTabStopsKeepTheDialogOpen) {
    const std::vector<std::string> bad = {"9 9", "81",  "1",  "0",    "9 x",
                                          "abc", "9x", "-5", "17 9", std::string(200, '7')};
    for (const std::string& text : bad) {
        SCOPED_TRACE(text.substr(0, 20));
        cfg_vt_dialog()->focus = 0;
        seen = 0;
        open_vt_setup();
        keys({tab(), tab(), tab()});
        rig::type(text);
        watch_for("Invalid Tab Stops", {enter(), esc(), rig::alt('c')});
        keys({rig::alt('o')});
        cfg_terminal_options();
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(live().vt_tab_count, 9);
        EXPECT_STREQ(dlg_edit_text(cfg_vt_dialog(), 3), "9 17 25 33 41 49 57 65 73 ");
        EXPECT_EQ(wn_open_count(), 0);
    }
}

TEST_F(Cfg, VtSetupOkTakesTabsModesAndAnswerBack) {
    open_vt_setup();
    keys({space(), tab(), space(), tab(), tab()});  // New line, Wraparound
    rig::type("9,17 25");
    keys({tab()});
    rig::type("hello");
    keys({rig::alt('o'), rig::alt('o')});
    cfg_terminal_options();
    const setup_block& l = live();
    EXPECT_EQ(l.vt_newline, 1);
    EXPECT_EQ(l.vt_wraparound, 1);
    EXPECT_EQ(l.vt_tab_count, 3);
    EXPECT_EQ(l.vt_tab_stops[2], 25);
    EXPECT_EQ(l.vt_tab_stops[3], 0);
    EXPECT_STREQ(l.answerback, "hello");
    EXPECT_EQ(vt_program().tab_count(), 3);
    EXPECT_TRUE(vt_newline_mode());
    EXPECT_EQ(setup_record().vt_tab_count, 9);  // Ok keeps the file
}

TEST_F(Cfg, VtSetupSaveWritesTheRecordAndCancelPutsTheCopyBack) {
    open_vt_setup();
    keys({space(), rig::alt('s')});
    later(500, [this] {
        rig::press(enter());  // the focus went to Ok
        rig::press(rig::alt('c'));
    });
    cfg_terminal_options();
    EXPECT_EQ(setup_record().vt_newline, 1);
    // Underline colour chosen in the list, then Cancel: back as it was.
    cfg_vt_dialog()->focus = 0;
    open_vt_setup();
    keys({tab(), tab(), down(), enter()});
    later(500, [this] {
        shown = rig::row_text(3 + 1 + 3, 14 + 1 + 35, 12);
        rig::press(esc());
        rig::press(esc());
    });
    cfg_terminal_options();
    // The list opened on the current colour, Red; Down chose Magenta.
    EXPECT_EQ(shown, "Magenta     ");
    EXPECT_EQ(live().vt_underline_color, 4);
}

TEST_F(Cfg, VtSetupCancelAfterSaveKeepsTheSavedValues) {
    for (Key close : {esc(), rig::alt('c')}) {
        SCOPED_TRACE(close.scan);
        cfg_vt_dialog()->focus = 0;
        open_vt_setup();
        keys({tab(), tab(), tab()});
        rig::type("30");
        keys({tab()});
        rig::type("hi");
        keys({rig::alt('s')});
        later(500, [&] {
            rig::press(shift_tab());  // to the answer-back field, after the Save
            rig::type("lost");
            rig::press(close);
            rig::press(rig::alt('c'));
        });
        cfg_terminal_options();
        const setup_block& l = live();
        EXPECT_EQ(setup_record().vt_tab_count, 1);
        EXPECT_EQ(l.vt_tab_count, 1);
        EXPECT_EQ(l.vt_tab_stops[0], 30);
        EXPECT_STREQ(l.answerback, "hi");
        EXPECT_EQ(vt_program().tab_count(), 1);
        EXPECT_STREQ(dlg_edit_text(cfg_vt_dialog(), 3), "30 ");
        EXPECT_STREQ(dlg_edit_text(cfg_vt_dialog(), 4), "hi");
    }
}

// The answer-back is typed text: ENQ sends it in the host's character set,
// as typed keys go (UTF-8 on a VT line by default, CP437 bytes on ANSI).
TEST_F(Cfg, AnswerBackGoesOutInTheHostsCharacterSet) {
    struct Case {
        int emulation;
        std::string sent;
    } cases[] = {{4, "H\xC3\xA9"}, {0, "H\x82"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emulation);
        live().emulation = static_cast<int16_t>(c.emulation);
        live().vt102 = 1;
        std::snprintf(live().answerback, sizeof live().answerback, "H\x82");  // CP437 e acute
        vt_reset_live();
        far().take_sent();
        vt_put(5);
        com_drain_replies();
        EXPECT_EQ(far().take_sent(), c.sent);
    }
}

TEST(TabStops, Rule) {
    struct Case {
        const char* text;
        bool valid;
        int count;
        int last;
    } cases[] = {
        {"9,17,25", true, 3, 25},
        {"9 17 25 ", true, 3, 25},
        {" , 9,,17", true, 2, 17},
        {"", true, 0, 0},
        {"2 80", true, 2, 80},
        {"2 3 4 5 6 7 8 9 10 11 12", true, 10, 11},  // the eleventh ignored
        {"2 3 4 5 6 7 8 9 10 11 x", true, 10, 11},   // so is a word past ten
        {"9 9", false, 0, 0},
        {"81", false, 0, 0},
        {"1", false, 0, 0},
        {"0", false, 0, 0},
        {"abc", false, 0, 0},
        {"9x", false, 0, 0},
        {"-5", false, 0, 0},
        {"17 9", false, 0, 0},
        {"99999999999999999999", false, 0, 0},
        {"080", true, 1, 80},
    };
    for (const Case& c : cases) {
        int16_t stops[10];
        int count = -1;
        EXPECT_EQ(cfg_parse_tab_stops(c.text, stops, &count), c.valid) << c.text;
        if (!c.valid) continue;
        EXPECT_EQ(count, c.count) << c.text;
        if (c.count > 0) {
            EXPECT_EQ(stops[c.count - 1], c.last) << c.text;
        }
        for (int i = c.count; i < 10; ++i) EXPECT_EQ(stops[i], 0) << c.text;
    }
    const std::string long_text(200, '5');
    EXPECT_FALSE(cfg_parse_tab_stops(long_text.c_str(), nullptr, nullptr));
}

}  // namespace

namespace {

using cfgtest::Cfg;

// The two switches the setup record has no room for: Save writes them to
// korvex.conf, Cancel leaves a changed mark as it was.
TEST_F(Cfg, BackspaceSendsDelIsSavedInTheSettingsFile) {
    keys({platform::Key{0, platform::scan::Tab}, platform::Key{' ', 0}});  // the last box
    keys({rig::alt('s')});
    later(500, [] { rig::press(enter()); });
    cfg_terminal_options();
    EXPECT_TRUE(backspace_sends_del());
    EXPECT_EQ(tmp.read("korvex.conf"), "backspace_sends_del = yes\n");
}

TEST_F(Cfg, AModemIsOnThisPortIsSavedForThePortAndCancelKeepsIt) {
    struct Case {
        platform::Key end;
        bool marked;
        const char* conf;
    } cases[] = {{esc(), false, ""}, {rig::alt('s'), true, "COM1.modem = yes\n"}};
    for (const auto& c : cases) {
        com_set_port_modem(1, false);
        cfg_modem_dialog()->focus = 10;
        keys({platform::Key{' ', 0}, c.end});
        if (c.end.scan != platform::scan::Esc) later(500, [] { rig::press(esc()); });
        cfg_modem_setup();
        EXPECT_EQ(com_port_marked_modem(1), c.marked);
        EXPECT_EQ(tmp.read("korvex.conf"), c.conf);
    }
}

}  // namespace
