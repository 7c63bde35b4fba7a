/*
 * Drives the configuration dialogs with queued keys and checks where each choice ends up: the live
 * settings, the stored setup record and its file, the dialog's own controls, and the in-memory
 * serial line. The keys are queued before a dialog is called, because the call returns only when
 * the dialog has closed; what must be seen while it is open is read in a later() or watch_for()
 * callback. In Line Settings and Modem Setup, Ok changes the live values, Save stores them as
 * well, and Cancel drops what was not saved. The dialogs outlive a single test, so the fixture
 * resets values, focus and lines before each one.
 */
#include "config/cfg.h"

#include <string>

#include "cfg_fixture.h"
#include "settings/dirs.h"
#include "app/menu_tree.h"
#include "settings/setup.h"
#include "rig/tempdir.h"
#include "serial/com.h"
#include "serial/memory_line.h"
#include "serial/port_map.h"
#include "ui/msg.h"

namespace {

using platform::Key;
namespace sc = platform::scan;

using cfgtest::Cfg;
using cfgtest::down;
using cfgtest::up;


TEST_F(Cfg, LineFormats) {
    EXPECT_TRUE(cfg_line_format_valid(7, 'N'));
    EXPECT_TRUE(cfg_line_format_valid(7, 'E'));
    EXPECT_TRUE(cfg_line_format_valid(7, 'O'));
    EXPECT_TRUE(cfg_line_format_valid(8, 'N'));
    EXPECT_FALSE(cfg_line_format_valid(8, 'E'));
    EXPECT_FALSE(cfg_line_format_valid(8, 'O'));
}

TEST_F(Cfg, EightBitsWithEvenParityIsRefusedAndTheDialogStays) {
    // Focus starts on the baud group: Tab Tab to parity, Up from None to Even.
    watch_for("Invalid Line Format", {enter()});
    keys({tab(), tab(), up(), rig::alt('o')});
    // The refused Ok leaves the dialog open, so a later Cancel is needed for the call below to
    // return.
    later(1000, [] { rig::press(rig::alt('c')); });
    cfg_line_settings();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(live().parity, 'N');  // Cancel restored it
    EXPECT_EQ(live().data_bits, 8);
    EXPECT_EQ(wn_open_count(), 0);
    EXPECT_EQ(ran_dry, 0);
}

// Ok on an open line reconfigures it in place, so the four waiting bytes survive. Ok on a line
// that has closed opens it again.
TEST_F(Cfg, LineSettingsOkOpensALineThatHasGoneAndKeepsALiveOnesBytes) {
    far().send("kept");
    keys({rig::alt('o')});
    cfg_line_settings();
    uint8_t buf[8];
    EXPECT_EQ(com_read(buf, sizeof buf), 4) << "the open line kept what it had received";
    EXPECT_EQ(far().reconfigures(), 1);

    far().set_gone(true);
    EXPECT_EQ(com_line_state(), LineState::Closed);
    far().set_gone(false);  // the host is back
    keys({rig::alt('o')});
    cfg_line_settings();
    EXPECT_EQ(com_line_state(), LineState::Open);
    EXPECT_EQ(rig::row_text(0, 57, 23).find("offline"), std::string::npos);
}

TEST_F(Cfg, SevenBitsNoParityIsAcceptedAndReopensThePort) {
    keys({tab(), up(), rig::alt('o')});  // data bits 8 -> 7
    cfg_line_settings();
    EXPECT_EQ(live().data_bits, 7);
    EXPECT_EQ(far().params().data_bits, 7);
    EXPECT_EQ(far().params().parity, 'N');
    EXPECT_TRUE(far().program_open());
    EXPECT_NE(rig::row_text(0, 57, 23).find("19200-7-N-1"), std::string::npos);
    // The stored record changes only through Save.
    EXPECT_EQ(setup_record().data_bits, 8);  // Ok changes only live values
}

TEST_F(Cfg, EnterInAGroupActsAsOk) {
    keys({down(), enter()});  // 19200 -> 38400
    cfg_line_settings();
    EXPECT_EQ(live().baud_code, 384);
    EXPECT_EQ(far().params().baud, 38400);
}

// Save puts the line and row 0 on the new values at once; Cancel or Esc
// afterwards keeps what was saved and drops only later choices.
TEST_F(Cfg, SaveAppliesAtOnceAndCancelKeepsWhatWasSaved) {
    std::string row0_after_save;
    keys({up(), rig::alt('s')});  // 19200 -> 9600, Save
    // This runs while the dialog is still open, so the values it notes come from Save alone and
    // not from the way the dialog is closed afterwards.
    later(500, [&] {
        saved_size = tmp.read("kxsetup.dat").size();
        speed_after_save = far().params().baud;
        focus_after_save = cfg_line_dialog()->focus;
        row0_after_save = rig::row_text(0, 57, 23);
        keys({tab(), up(), esc()});  // data bits 8 -> 7, then Esc
    });
    cfg_line_settings();
    EXPECT_EQ(saved_size, kSetupSize);
    EXPECT_EQ(speed_after_save, 9600);
    EXPECT_EQ(focus_after_save, 4);
    EXPECT_NE(row0_after_save.find("9600-8-N-1"), std::string::npos) << row0_after_save;
    EXPECT_EQ(setup_record().baud_code, 96);
    EXPECT_EQ(live().baud_code, 96);
    EXPECT_EQ(live().data_bits, 8);
    EXPECT_EQ(far().params().baud, 9600);
    EXPECT_EQ(far().params().data_bits, 8);
    EXPECT_NE(rig::row_text(0, 57, 23).find("9600-8-N-1"), std::string::npos);
    // The speed group shows 9600 at index 4, one above 19200 at index 5. The data bits group is
    // back on 8, at index 1.
    EXPECT_EQ(dlg_radio_selected(cfg_line_dialog(), 0), 4);
    EXPECT_EQ(dlg_radio_selected(cfg_line_dialog(), 1), 1);
}

TEST_F(Cfg, CancelRestoresTheLiveValuesAndTheGroups) {
    // 7 data bits, Even parity, Ok refused (8 bits with parity first): the
    // live values hold the choices until Esc puts the old ones back.
    watch_for("Invalid Line Format", {enter()});
    // Up picks 9600, two Tabs reach parity and Up picks Even. The data bits are still 8, so Ok is
    // refused.
    keys({up(), tab(), tab(), up(), rig::alt('o')});
    later(1000, [] { rig::press(esc()); });
    cfg_line_settings();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(live().baud_code, 192);
    EXPECT_EQ(live().parity, 'N');
    EXPECT_EQ(dlg_radio_selected(cfg_line_dialog(), 0), 5);
    EXPECT_EQ(dlg_radio_selected(cfg_line_dialog(), 2), 2);
}

TEST_F(Cfg, ModemSetupOkCopiesFieldsAndPort) {
    // The init field has the focus: typing replaces it. Tab x4 to the port group.
    keys({});
    rig::type("ATZ");
    // Right moves the port from COM1 to COM2; Ok then has to close the old line and open the new
    // one.
    keys({tab(), tab(), tab(), tab(), rig::key(sc::Right), rig::alt('o')});
    cfg_modem_setup();
    EXPECT_STREQ(live().init_string, "ATZ");
    EXPECT_STREQ(live().dial_prefix, "ATDT");
    EXPECT_EQ(live().com_port, 2);
    EXPECT_TRUE(far(2).program_open());
    EXPECT_FALSE(far(1).program_open());
    EXPECT_STREQ(setup_record().init_string, "AT&FW1&C1&D2S0=0S95=32");
}

TEST_F(Cfg, InvalidPortStaysAndCancelPutsTheLineBack) {
    // COM3 is made to fail when opened. Two Rights choose it, the box reports it, and Esc must
    // bring back both the group's choice and the open COM1.
    far(3).set_open_result(2);
    watch_for("Invalid Port", {enter()});
    keys({tab(), tab(), tab(), tab(), rig::key(sc::Right), rig::key(sc::Right), rig::alt('o')});
    later(2000, [] { rig::press(esc()); });
    cfg_modem_setup();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(live().com_port, 1);
    EXPECT_EQ(dlg_radio_selected(cfg_modem_dialog(), 4), 0);
    EXPECT_TRUE(far(1).program_open());
}

// The first Alt+O closes only the IRQ box. Its choice stays a candidate until Modem Setup itself
// ends with Ok, so the Cancel here drops it.
TEST_F(Cfg, IrqChosenThenModemSetupCancelledLeavesTheLiveIrq) {
    // IRQ button: Alt+I; IRQ5 is four Downs from AUTO; Ok; then Cancel.
    keys({rig::alt('i'), down(), down(), down(), down(), rig::alt('o'), rig::alt('c')});
    cfg_modem_setup();
    EXPECT_EQ(live().irq, 0);
    EXPECT_EQ(ran_dry, 0);
}

// The IRQ box writes each move straight to the caller's variable, even if it is then cancelled.
// The second call starts from the 3 that the first one left.
TEST_F(Cfg, IrqSetupCancelStillChangesTheCandidate) {
    int candidate = 0;
    keys({down(), down(), rig::alt('c')});
    cfg_irq_setup(&candidate);
    EXPECT_EQ(candidate, 3);
    keys({up(), up(), up(), esc()});  // IRQ3 -> IRQ2 -> AUTO -> IRQ7 (wraps)
    cfg_irq_setup(&candidate);
    EXPECT_EQ(candidate, 7);
    // Through Modem Setup with Ok: the candidate becomes live.
    keys({rig::alt('i'), down(), enter(), rig::alt('o')});
    cfg_modem_setup();
    EXPECT_EQ(live().irq, 2);
}

TEST_F(Cfg, ModemSetupSaveStoresAndKeepsTheDialogOpen) {
    // Ok after the Save closes; Esc after it keeps what was saved too.
    for (Key after : {enter(), esc()}) {
        // Without this the second round would start from the saved ATDTW and end with ATDTWW.
        setup_defaults();
        cfg_modem_dialog()->focus = 0;
        // End keeps the field's text, so the typed W is added to ATDT; typing into a freshly
        // focused field would replace it.
        keys({tab(), rig::key(sc::End)});
        rig::type("W");
        keys({rig::alt('s')});
        later(500, [this, after] {
            focus_after_save = cfg_modem_dialog()->focus;
            rig::press(after);
        });
        cfg_modem_setup();
        EXPECT_EQ(focus_after_save, 6);
        EXPECT_STREQ(setup_record().dial_prefix, "ATDTW");
        EXPECT_STREQ(live().dial_prefix, "ATDTW");
        EXPECT_STREQ(dlg_edit_text(cfg_modem_dialog(), 1), "ATDTW");
        EXPECT_EQ(tmp.read("kxsetup.dat").size(), kSetupSize);
    }
}

TEST_F(Cfg, ModemPortInitializationSetsPortAndSaves) {
    // A value other than 0 is set first, so that the 0 checked below shows that choosing a port
    // resets the IRQ.
    live().irq = setup_record().irq = 5;
    keys({down(), down(), enter()});
    cfg_modem_port_init();
    EXPECT_EQ(live().com_port, 3);
    EXPECT_EQ(setup_record().com_port, 3);
    EXPECT_EQ(live().irq, 0);
    EXPECT_EQ(dlg_radio_selected(cfg_modem_dialog(), 4), 2);
    std::string file = tmp.read("kxsetup.dat");
    ASSERT_EQ(file.size(), kSetupSize);
    // The byte at offset 6 of the setup file holds the port number.
    EXPECT_EQ(file[6], 3);
    EXPECT_EQ(wn_open_count(), 0);
}

// The argument order is not the field order: the third argument, the hang-up string, goes to field
// 3, and the fourth goes to field 2.
TEST_F(Cfg, ApplyModemFillsFieldsAndPort) {
    cfg_apply_modem("I", "D", "H", "A", 4);
    EXPECT_STREQ(live().init_string, "I");
    EXPECT_STREQ(live().hangup_string, "H");
    EXPECT_STREQ(dlg_edit_text(cfg_modem_dialog(), 0), "I");
    EXPECT_STREQ(dlg_edit_text(cfg_modem_dialog(), 2), "A");
    EXPECT_STREQ(dlg_edit_text(cfg_modem_dialog(), 3), "H");
    EXPECT_EQ(dlg_radio_selected(cfg_modem_dialog(), 4), 3);
    EXPECT_EQ(live().com_port, 4);
}

}  // namespace

namespace {

TEST_F(Cfg, APositionFromABadSetupFileStillOpensTheDialog) {
    // Index 0 is the row and index 1 the column. The values lie beyond the screen's edges on both
    // sides, and each dialog must still be drawn with its title visible.
    live().dialog_pos[kPosLineSettings][0] = 40;
    live().dialog_pos[kPosLineSettings][1] = 70;
    live().dialog_pos[kPosModemSetup][0] = -5;
    live().dialog_pos[kPosModemSetup][1] = 300;
    cfg_apply_setup();
    watch_for(" Line Settings ", {esc()});
    cfg_line_settings();
    // The count runs on over both dialogs, so the second one brings it to 2.
    EXPECT_EQ(seen, 1);
    watch_for(" Modem Setup ", {esc()});
    cfg_modem_setup();
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(cfg_modem_dialog()->row, 1);
    EXPECT_EQ(cfg_modem_dialog()->col, 17);
}

}  // namespace
