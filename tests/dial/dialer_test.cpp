// dial_number against a scripted modem: plain dialing and SMART mode, the
// connect step with Autobaud, Esc and Cancel at every wait; Hangup and
// Answer.
#include <functional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "dial/dial.h"
#include "dial_fixture.h"
#include "platform/console.h"
#include "rig/net.h"
#include "serial/port_map.h"
#include "serial/com.h"
#include "term/chat_flag.h"
#include "term/scr.h"
#include "term/term_screen.h"
#include "ui/msg.h"
#include "ui/row0.h"
#include "ui/wn.h"

namespace {

using dialtest::DialTest;

// One row of the Outcomes table: what the modem is made to say, and what dial_number must return
// and leave behind. The result alone doesn't tell a connection from a failure: in plain mode BUSY
// and NO CARRIER also give 1, so the seen text and the dial count carry the difference.
struct Outcome {
    const char* name;
    bool smart;
    std::vector<std::string> answers;  // the modem's answer to each dial
    const char* number;
    int result;
    int dials;               // dial commands the modem saw
    const char* seen;        // a text on screen meanwhile ("" none)
};

// The two rows with letters in the number use an empty answer, so the echoed dial command is the
// only input that can end the dial. For 555-BBS in plain mode the first B starts a result and the
// echo's CR completes it, giving 1 after one dial; in SMART mode the N of NOW starts a failure and
// gives 0.
const Outcome kOutcomes[] = {
    {"plain CONNECT", false, {"\r\nCONNECT 2400\r\n"}, "5551234", 1, 1, "CONNECT 2400"},
    {"plain BUSY still returns 1", false, {"\r\nBUSY\r\n"}, "5551234", 1, 1, "BUSY"},
    {"plain NO CARRIER still returns 1", false, {"\r\nNO CARRIER\r\n"}, "5551234", 1, 1, "NO CARRIER"},
    {"plain: a B in the echo ends the dial at the echo's CR", false, {""}, "555-BBS", 1, 1, "ATDT555-BBS"},
    {"smart BUSY then CONNECT", true, {"\r\nBUSY\r\n", "\r\nCONNECT 9600\r\n"}, "5551234", 1, 2, "REDIALING..."},
    {"smart NO CARRIER", true, {"\r\nNO CARRIER\r\n"}, "5551234", 0, 1, "NO CARRIER"},
    {"smart NO DIALTONE", true, {"\r\nNO DIALTONE\r\n"}, "5551234", 0, 1, "NO DIALTONE"},
    {"smart: an N in the echo is a failure", true, {""}, "1-800-NOW", 0, 1, "NOW"},
    {"smart CONNECT without speed", true, {"\r\nCONNECT\r\n"}, "5551234", 1, 1, "CONNECT"},
};

TEST_F(DialTest, Outcomes) {
    for (const Outcome& c : kOutcomes) {
        SCOPED_TRACE(c.name);
        far().reset();
        modem.install();
        modem.answers = c.answers;
        live().redial_on_busy = c.smart ? 1 : 0;
        seen.clear();
        // The idle hook records a watched text only while the dialer waits. "Smart Mode" is
        // watched in plain rows too, so that its absence can be checked below.
        watch = {c.seen, "Smart Mode"};
        const int windows = wn_open_count();
        EXPECT_EQ(dial_number(c.number), c.result);
        EXPECT_EQ(modem.dials, c.dials);
        // The first command is compared, since a redial or a hang-up adds further lines after it.
        EXPECT_EQ(modem.commands.front(), std::string("ATDT") + c.number);
        // A text drawn after the last wait never reaches the seen set, so the final screen is
        // searched as well.
        EXPECT_TRUE(saw(c.seen) || rig::find_row(c.seen) >= 0) << c.seen;
        EXPECT_EQ(saw("Smart Mode"), c.smart);
        EXPECT_EQ(wn_open_count(), windows);
        // An Esc supplied by the idle hook could also produce a 0, so a row counts only if the
        // modem's own bytes ended the dial.
        EXPECT_EQ(ran_dry, 0);
        // A failure hangs up; a connection stays up.
        EXPECT_EQ(far().dtr_drops() > 0, c.result == 0);
    }
}

TEST_F(DialTest, SmartModeRedialsWithTheInitStringAndCountsAttempts) {
    live().redial_on_busy = 1;
    modem.answers = {"\r\nBUSY\r\n", "\r\nBUSY\r\n", "\r\nCONNECT 19200\r\n"};
    watch = {"Attempt number: 3", "BUSY", "REDIALING...", "Dialing: 5551234"};
    EXPECT_EQ(dial_number("5551234"), 1);
    EXPECT_EQ(modem.dials, 3);
    // Whole command lines are compared in order, so a hang-up sent between attempts would show up
    // as an extra entry. Two BUSY answers give two ATZ lines, each ahead of its redial.
    const std::vector<std::string> expected = {"ATDT5551234", "ATZ", "ATDT5551234", "ATZ",
                                               "ATDT5551234"};
    EXPECT_EQ(modem.commands, expected);
    for (const std::string& w : watch) EXPECT_TRUE(saw(w)) << w;
}

// The empty first answer leaves the timeout as the only way out of attempt one. The clock is
// virtual, so the minutes cost no real time. "00:03:5" matches any second from 00:03:50 to
// 00:03:59, because the screen is sampled only at waits.
TEST_F(DialTest, SmartModeTimesOutAQuietModemAfterFourMinutesAndRedials) {
    live().redial_on_busy = 1;
    modem.answers = {"", "\r\nCONNECT 19200\r\n"};
    watch = {"TIME OUT", "00:03:5", "REDIALING..."};
    EXPECT_EQ(dial_number("5551234"), 1);
    EXPECT_EQ(modem.dials, 2);
    for (const std::string& w : watch) EXPECT_TRUE(saw(w)) << w;
}

// Each redial echoes the same B and is taken as busy again, so nothing but the Esc at 20 virtual
// seconds ends the loop. The number of dials by then depends on the redial pace, hence the lower
// bound.
TEST_F(DialTest, ABusyInTheEchoRedialsUntilCancelled) {
    live().redial_on_busy = 1;
    modem.answers = {""};
    watch = {"BUSY"};
    key_at(20000, dialtest::esc());
    EXPECT_EQ(dial_number("555-BBS"), 0);
    EXPECT_GE(modem.dials, 2);
    EXPECT_TRUE(saw("BUSY"));
}

// Speeds here are in hundreds of baud, as in baud_code: 96 is 9600. The checks multiply by 100 to
// compare with the port and the status row.
struct Speed {
    const char* name;
    bool autobaud;
    int live_baud;
    const char* answer;
    int baud_after;
    bool reopened;  // the line's parameters changed after the modem answered
};

// Only a usable speed that differs from the live one changes the port. "14400/ARQ" is read up to
// the slash and gives 144; 99999999999 does not fit in 32 bits and leaves 96 in place.
const Speed kSpeeds[] = {
    {"2400 with Autobaud at 9600 reopens", true, 96, "\r\nCONNECT 2400\r\n", 24, true},
    {"the same speed reopens nothing", true, 96, "\r\nCONNECT 9600\r\n", 96, false},
    {"CONNECT CR LF keeps the live speed", true, 96, "\r\nCONNECT\r\n", 96, false},
    {"Autobaud off keeps the live speed", false, 96, "\r\nCONNECT 2400\r\n", 96, false},
    {"a speed with a suffix", true, 192, "\r\nCONNECT 14400/ARQ\r\n", 144, true},
    {"a garbage speed keeps the live speed", true, 96, "\r\nCONNECT 99999999999\r\n", 96, false},
};

TEST_F(DialTest, ConnectStepAndAutobaud) {
    for (const Speed& c : kSpeeds) {
        SCOPED_TRACE(c.name);
        far().reset();
        modem.install();
        modem.answers = {c.answer};
        live().redial_on_busy = 1;
        live().autobaud = c.autobaud ? 1 : 0;
        live().baud_code = static_cast<int16_t>(c.live_baud);
        // The port has to run at the row's speed before dialing, or the rows that expect no change
        // would measure the previous row's speed.
        program.reopen();
        row0_line_settings();
        EXPECT_EQ(dial_number("5551234"), 1);
        EXPECT_EQ(live().baud_code, c.baud_after);
        EXPECT_EQ(far().params().baud, c.baud_after * 100);
        // The modem notes the count at the moment it answers, so parameter changes made while
        // opening the port don't count. The note is -1 until then, which makes any count look like
        // a reopen if no answer was sent.
        EXPECT_EQ(far().reconfigures() > modem.reconfigures_at_answer, c.reopened);
        EXPECT_TRUE(far().program_open()) << "the port stays open";
        EXPECT_NE(rig::row_text(0).find(std::to_string(c.baud_after * 100) + "-8-N-1"),
                  std::string::npos);
    }
}

// After a connection the host's first text starts at column 0 of a fresh
// row, wherever the cursor was (SMART mode takes CONNECT's CR unshown).
TEST_F(DialTest, TheHostsFirstTextStartsAtColumnZeroOfAFreshRow) {
    for (bool smart : {false, true}) {
        SCOPED_TRACE(smart ? "smart" : "plain");
        far().reset();
        modem.install();
        // With echo on, the echoed dial command would move the cursor too and blur what the
        // connect step does.
        modem.echo = false;
        modem.answers = {"\r\nCONNECT 9600\r"};
        live().redial_on_busy = smart ? 1 : 0;
        program.reopen();
        // A column far from 0 makes a lost carriage return visible: the text would not end at
        // column 6, the length of "login:".
        scr_set_cursor(5, 40);
        ASSERT_EQ(dial_number("5551234"), 1);
        program.host_sends("\nlogin:");
        const CursorPos at = term_screen().cursor();
        EXPECT_EQ(at.col, 6);
        EXPECT_EQ(rig::row_text(at.row, 0, 6), "login:");
    }
}

struct Stop {
    const char* name;
    bool smart;
    const char* answer;  // then the modem falls silent
    platform::Key key;
    const char* status;  // the Smart Mode window's latest status meanwhile ("" none)
};

// Each answer breaks off one step later in the result, which parks the dialer in a different wait.
// Statuses are compared over ten columns, so CONNECT is padded with three blanks while
// "DIALING..." fills them exactly.
const Stop kStops[] = {
    {"plain, waiting for a result", false, "", dialtest::esc(), ""},
    {"plain, waiting for the result's CR", false, "\r\nCONNECT 2400", dialtest::esc(), ""},
    {"smart, waiting for a result", true, "", dialtest::esc(), "DIALING..."},
    {"smart, Cancel while waiting for a result", true, "", rig::alt('c'), ""},
    {"smart, waiting for CONNECT's T", true, "\r\nCON", dialtest::esc(), "DIALING..."},
    {"smart, waiting for the byte after CONNECT", true, "\r\nCONNECT", dialtest::esc(), "DIALING..."},
    {"smart, waiting for the speed", true, "\r\nCONNECT ", dialtest::esc(), "CONNECT   "},
    {"smart, waiting for the speed's end", true, "\r\nCONNECT 24", dialtest::esc(), "CONNECT   "},
    {"smart, waiting for the failure text", true, "\r\nNO CAR", dialtest::esc(), "DIALING..."},
};

TEST_F(DialTest, EscAndCancelAtEveryWaitHangUp) {
    for (const Stop& c : kStops) {
        SCOPED_TRACE(c.name);
        far().reset();
        modem.install();
        modem.answers = {c.answer};
        live().redial_on_busy = c.smart ? 1 : 0;
        const int windows = wn_open_count();
        // The answer comes 3 seconds after the dial command, so at 60 seconds the dialer has long
        // used it up and sits in the wait under test.
        key_at(60000, c.key);
        // The window's status just before the key.
        std::string status;
        // The window is gone once dial_number returns, so its status is read from inside the wait,
        // 1 ms before the key.
        far().after(59999, [&] { status = rig::row_text(remembered_pos(kPosCancelBox).row + 7, remembered_pos(kPosCancelBox).col + 21, 10); });
        EXPECT_EQ(dial_number("5551234"), 0);
        if (*c.status) {
            EXPECT_EQ(status, c.status);
        }
        EXPECT_EQ(far().dtr_drops(), 1);
        EXPECT_TRUE(far().dtr());
        // The escape has no CR of its own, so the modem collects it and the hang-up string as one
        // line.
        EXPECT_EQ(modem.commands.back(), "+++ATH0") << "hung up with the hang-up string";
        EXPECT_EQ(wn_open_count(), windows);
        EXPECT_EQ(ran_dry, 0);
    }
}

// The flood re-arms itself every 10 ms, so actions are always pending and the idle hook never
// supplies its own Esc. The test ends only if the dialer looks at the keyboard while bytes keep
// coming.
TEST_F(DialTest, AFloodingModemStillHearsEsc) {
    live().redial_on_busy = 1;
    modem.answers = {"\r\nC"};
    // After the C, garbage without a T for ever.
    std::function<void()> flood = [this, &flood] {
        far().send("xxxxxxxxxxxxxxxx");
        far().after(10, flood);
    };
    far().after(4000, flood);
    key_at(30000, dialtest::esc());
    EXPECT_EQ(dial_number("5551234"), 0);
    EXPECT_EQ(far().dtr_drops(), 1);
}

struct Hangup {
    const char* name;
    bool carrier;
    const char* hangup_string;
    const char* sent;
};

// Without carrier nothing is sent and the DTR drop alone hangs up. An empty string still sends the
// escape and a CR.
const Hangup kHangups[] = {
    {"with carrier", true, "ATH0", "+++ATH0\r"},
    {"without carrier", false, "ATH0", ""},
    {"empty hang-up string", true, "", "+++\r"},
};

TEST_F(DialTest, Hangup) {
    for (const Hangup& c : kHangups) {
        SCOPED_TRACE(c.name);
        far().reset();
        modem.echo = false;
        far().set_dcd(c.carrier);
        set(live().hangup_string, c.hangup_string);
        watch = {"Disconnecting"};
        seen.clear();
        dial_hangup();
        EXPECT_EQ(far().take_sent(), c.sent);
        EXPECT_EQ(far().dtr_drops(), 1);
        EXPECT_TRUE(far().dtr());
        EXPECT_TRUE(saw("Disconnecting"));
        // "Disconnecting" is 13 letters from column 42; the same cells must be blank again
        // afterwards.
        EXPECT_EQ(rig::row_text(0, 42, 13), std::string(13, ' '));
    }
}

// The far end replies to the CR of the log-off with a byte 4 after half a second. With carrier off
// no escape or hang-up string follows, so OFF and its CR are all that is sent, and DTR still drops
// once.
TEST_F(DialTest, HangupLogsOffCompuServeFirst) {
    modem.echo = false;
    far().set_dcd(false);
    dial_cis_logged_on() = true;
    far().on_byte([this](uint8_t b) {
        if (b == '\r') far().after(500, [this] { far().send("\x04"); });
    });
    dial_hangup();
    EXPECT_EQ(far().take_sent(), "OFF\r");
    EXPECT_FALSE(dial_cis_logged_on());
    EXPECT_EQ(far().dtr_drops(), 1);
}

// Sends what Hangup sends with carrier, but must not write to row 0 from column 42, where Hangup
// shows its message.
TEST_F(DialTest, DropLineLeavesTheStatusAreaAlone) {
    modem.echo = false;
    status_message("Keep me");
    dial_drop_line();
    EXPECT_EQ(far().take_sent(), "+++ATH0\r");
    EXPECT_EQ(rig::row_text(0, 42, 7), "Keep me");
}

TEST_F(DialTest, AnswerSendsTheAnswerString) {
    modem.echo = false;
    dial_answer();
    EXPECT_EQ(far().take_sent(), "ATA\r");
}

TEST_F(DialTest, TheDialDialogDialsAndKeepsItsNumber) {
    modem.answers = {"\r\nCONNECT 2400\r\n"};
    // dial_dialog returns only when the dialog is done, so its keys are queued beforehand.
    rig::type("5551234");
    rig::press(dialtest::enter());
    dial_dialog();
    EXPECT_EQ(modem.commands.front(), "ATDT5551234");
    EXPECT_EQ(rig::find_row(" Dialer "), -1);
    // Opened again, the field offers the number; Esc leaves without dialing.
    watch = {"5551234"};
    key_at(100, dialtest::esc());
    dial_dialog();
    EXPECT_EQ(modem.dials, 1);
    EXPECT_STREQ(dlg_edit_text(dial_dialog_get(), 0), "5551234");
}

}  // namespace

namespace {

// A host reached directly over TCP has no modem: nothing is dialed on it.
TEST_F(DialTest, ALineWithoutAModemIsNotDialed) {
    int port = 0;
    const int listener = rig::listen_loopback(&port);
    ASSERT_GE(listener, 0);
    com_close();
    com_set_port_spec(1, "tcp:127.0.0.1:" + std::to_string(port));
    program.reopen();
    // accept blocks until a connection arrives, so an unopened port must fail the test here
    // instead of hanging it.
    ASSERT_TRUE(com_is_open());
    const int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    watch = {kDialNoModem};
    // The Enter dismisses the no-modem message, which dial_number waits on.
    key_at(100, dialtest::enter());
    EXPECT_EQ(dial_number("5551234"), 0);
    EXPECT_TRUE(saw(kDialNoModem));
    dial_answer();
    char buf[64];
    // With MSG_DONTWAIT, -1 means no bytes are waiting; a closed connection would give 0. It
    // covers both the dial and the answer above.
    EXPECT_EQ(recv(peer, buf, sizeof buf, MSG_DONTWAIT), -1) << "nothing reached the host";
    close(peer);
    close(listener);
}

}  // namespace

namespace {

TEST_F(DialTest, DialingEndsChatModeUnderVt100AndVt102Only) {
    const struct {
        int emulation;
        bool chat_after;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, true}, {4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.emulation);
        far().reset();
        modem.install();
        modem.answers = {"\r\nCONNECT\r\n"};
        live().emulation = static_cast<int16_t>(c.emulation);
        // Set again for each row, since the row for emulation 2 leaves chat mode off.
        set_chat_mode_active(true);
        EXPECT_EQ(dial_number("1"), 1);
        EXPECT_EQ(chat_mode_active(), c.chat_after);
    }
    // The flag is not part of the fixture, so it is cleared here whatever the last row left.
    set_chat_mode_active(false);
}

}  // namespace
