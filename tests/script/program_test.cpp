// Scripts through the program: the serial port, the terminal's receive
// path, capture and the line buffer, the live settings and the port, the
// dialer and a transfer, the message boxes, the files.
#include <gtest/gtest.h>

#include <string>

#include "rig/tempdir.h"
#include "script/context.h"
#include "script_fixture.h"
#include "serial/com.h"
#include "settings/dirs.h"
#include "settings/setup.h"
#include "settings/views.h"
#include "term/capture.h"
#include "xfer/xmodem.h"

namespace {

using scripttest::ScriptProgram;

// The host answers each text the program sends with its reply.
void answer(serial::MemoryFar& far, std::vector<std::pair<std::string, std::string>> dialogue) {
    // The callback outlives this function, so the text heard and the steps left live in shared
    // pointers that the lambda holds by value.
    auto heard = std::make_shared<std::string>();
    auto steps = std::make_shared<decltype(dialogue)>(std::move(dialogue));
    far.on_byte([&far, heard, steps](uint8_t b) {
        heard->push_back(static_cast<char>(b));
        if (steps->empty()) return;
        // Bytes come one at a time, so the match is sought in what has gathered since the last
        // reply: "guest\r" is answered on its CR.
        if (heard->find(steps->front().first) == std::string::npos) return;
        // Copied out before the erase below destroys the step. Clearing heard then keeps old bytes
        // from matching the next step.
        const std::string reply = steps->front().second;
        steps->erase(steps->begin());
        heard->clear();
        far.after(20, [&far, reply] { far.send(reply); });
    });
}

TEST_F(ScriptProgram, ALogOnShowsTheHostAndKeepsPasswordsOffScreenAndOutOfCaptureAndTheLineBuffer) {
    std::snprintf(live().cis_password, sizeof live().cis_password, "%s", "hunter2");
    live().local_echo = 1;
    live().emulation = 0;
    ASSERT_TRUE(cap_open(program.dir().file("cap.txt")));
    far().after(100, [this] { far().send("\x1b[1mWelcome\x1b[0m\r\nlogin: "); });
    answer(far(), {{"guest\r", "Password: "}, {"hunter2\r", "\r\n$ "}});
    // cpass sends the live cis_password: the line gets hunter2, while the screen shows asterisks
    // in its place although local echo is on.
    EXPECT_EQ(run("IN \"login:\" 30\nOUT \"guest\\r\"\nIN \"Password:\" 10\nOUT cpass\nOUT \"\\r\"\nIN \"$ \" 10\n"), 1);
    cap_close();
    EXPECT_EQ(program.sent(), "guest\rhunter2\r");
    EXPECT_TRUE(boxes.empty());
    const std::string screen = rig::row_text(1) + rig::row_text(2) + rig::row_text(3) + rig::row_text(4);
    EXPECT_NE(screen.find("Welcome"), std::string::npos) << "through the ANSI emulation";
    EXPECT_EQ(screen.find("\x1b"), std::string::npos);
    EXPECT_NE(screen.find("*******"), std::string::npos);
    EXPECT_EQ(screen.find("hunter2"), std::string::npos);
    const std::string captured = program.dir().read("cap.txt");
    EXPECT_NE(captured.find("login: "), std::string::npos);
    EXPECT_EQ(captured.find("hunter2"), std::string::npos);
    // Capture takes what the host sends and not the local echo, so guest is absent as well.
    EXPECT_EQ(captured.find("guest"), std::string::npos);
    EXPECT_NE(linebuf().find("login:"), std::string::npos);
    EXPECT_EQ(linebuf().find("hunter2"), std::string::npos);
    EXPECT_EQ(linebuf().find("***"), std::string::npos);
    EXPECT_NE(rig::row_text(0).find("Script done"), std::string::npos);
}

TEST_F(ScriptProgram, AHostThatNeverAnswersStopsWithErrorLine) {
    EXPECT_EQ(run("; wait for the prompt\nIN \"login:\" 5\nOUT \"guest\\r\"\n"), 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error line 2  <Script error IN - timed out on input>"}));
    EXPECT_EQ(program.sent(), "");
    EXPECT_NE(rig::row_text(0).find("Script failed"), std::string::npos);
}

TEST_F(ScriptProgram, LineSettingsChangeOnTheOpenPortAndKeepWhatWasReceived) {
    live().baud_code = 96;
    program.reopen();
    // Sent before the script runs, so the last IN finds it only if none of the four setting
    // commands throws away received bytes.
    far().send("ready");
    const int before = far().reconfigures();
    EXPECT_EQ(run("BAUD \"2400\"\nDATA \"7\"\nPARITY \"E\"\nXONXOFF \"ON\"\nIN \"ready\" 1\n"), 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(far().reconfigures(), before + 4);
    EXPECT_EQ(far().params().baud, 2400);
    EXPECT_EQ(far().params().data_bits, 7);
    EXPECT_EQ(far().params().parity, 'E');
    EXPECT_TRUE(term_switch(TermSwitch::XonXoff));
    EXPECT_EQ(live().xon_xoff, 1);
    EXPECT_NE(rig::row_text(0).find("2400-7-E-1"), std::string::npos);
}

TEST_F(ScriptProgram, LocalEchoSetsTheTerminalSwitch) {
    live().local_echo = 0;
    EXPECT_EQ(run("LOCALECHO \"ON\"\n"), 1);
    EXPECT_TRUE(term_switch(TermSwitch::LocalEcho));
}

TEST_F(ScriptProgram, DialThroughTheModemAndGoOn) {
    std::snprintf(live().dial_prefix, sizeof live().dial_prefix, "%s", "ATDT");
    live().redial_on_busy = 0;
    // The number goes out as prefix, digits and CR; the CONNECT reply lets DIAL succeed and the
    // script go on to OUT.
    answer(far(), {{"ATDT5551234\r", "\r\nCONNECT 2400\r\n"}, {"hi\r", "\r\nthere"}});
    EXPECT_EQ(run("DIAL \"5551234\"\nOUT \"hi\\r\"\nIN \"there\" 5\n"), 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ScriptProgram, ReceiveAFileWithXmodem) {
    std::string data(128, 0);
    // 7 is odd, so the 128 values of i * 7 modulo 256 all differ and a moved or doubled byte would
    // show; i = 37 gives 3.
    for (int i = 0; i < 128; ++i) data[static_cast<size_t>(i)] = static_cast<char>(i * 7);
    // The sender's state: 0 waits for the receiver's C, 1 for the ACK of the block, 2 for the ACK
    // of EOT. In state 3 further bytes are ignored.
    int step = 0;
    far().on_byte([&](uint8_t b) {
        if (step == 0 && b == 'C') {
            step = 1;
            // The block is SOH, block number 1 and its complement 0xfe, then the 128 data bytes
            // and the CRC with its high byte first.
            std::string blk = {char(xm::SOH), 1, char(0xfe)};
            blk += data;
            const uint16_t crc = xm::crc16(reinterpret_cast<const uint8_t*>(data.data()), data.size());
            blk += static_cast<char>(crc >> 8);
            blk += static_cast<char>(crc & 0xff);
            far().after(10, [this, blk] { far().send(blk); });
        } else if (step == 1 && b == xm::ACK) {
            step = 2;
            far().after(10, [this] { far().send(std::string(1, char(xm::EOT))); });
        } else if (step == 2 && b == xm::ACK) {
            step = 3;
            far().after(10, [this] { far().send("done$ "); });
        }
    });
    const std::string got = program.dir().file("got.bin");
    EXPECT_EQ(run("RECEIVE \"Xmodem CRC\" \"" + got + "\"\nIN \"done$ \" 10\n"), 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(program.dir().read("got.bin"), data);

    // A script from the command line takes a relative name from where the
    // program was started.
    rig::TempDir started;
    script::context().files_dir = started.path();
    // The same far end serves the second transfer, so its state goes back to waiting for C.
    step = 0;
    EXPECT_EQ(run("RECEIVE \"Xmodem CRC\" \"here.bin\"\nIN \"done$ \" 10\n"), 1);
    EXPECT_EQ(started.read("here.bin"), data);
}

TEST_F(ScriptProgram, BadInputIsAnErrorLineNeverAHang) {
    EXPECT_EQ(run("SEND \"Ymodem\" \"no-such-file.bin\"\n"), 0);
    EXPECT_EQ(run(std::string("\x00\x01\xfe\xff\n", 5) + "GOTO\n"), 0);
    EXPECT_EQ(run("ECHO \"unterminated\n"), 0);
    // boxes is not cleared between the runs, so it holds one entry from each, in order.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error line 1  <Script error SEND - Cannot find file>",
                                               "Error line 2  <Error goto - invalid format>",
                                               "Error line 1  <Script error ECHO - invalid format>"}));
}

TEST_F(ScriptProgram, ALoopWithoutAWaitStopsOnEsc) {
    rig::press({27, platform::scan::Esc});
    // Esc counts as a stop and not as a failure: the result is 1, where a script error gives 0.
    EXPECT_EQ(run("loop:\nECHO \"x\"\nGOTO loop:\n"), 1);
    EXPECT_NE(rig::row_text(0).find("Script stopped"), std::string::npos);
}

TEST_F(ScriptProgram, AMissingFileShowsBothBoxes) {
    EXPECT_EQ(script_run("/nonexistent/none.srp"), 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Cannot find script file", "Unable to open script file"}));
}

TEST_F(ScriptProgram, AScriptIsFoundInAnyLetterCaseThenInTheHomeDirectory) {
    // Stored in capitals but asked for in small letters. The second call gives a bare name, which
    // is found through help_dir.
    program.dir().write("LOGIN.SRP", "ECHO \"found\"\n");
    EXPECT_EQ(script_run(program.dir().file("login.srp").c_str()), 1);
    dirs().help_dir = program.dir().path();
    EXPECT_EQ(script_run("login.srp"), 1) << "the home directory";
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
