// The interpreter against scripted hosts on a virtual clock: every command,
// its errors, the loading rules and the edge cases, one table.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fake_env.h"
#include "rig/printable.h"
#include "script/commands.h"
#include "script/engine.h"

namespace {

using scripttest::FakeEnv;
using scripttest::Reply;
using scripttest::Transfer;
using A = AccountItem;

// Drives ScriptEngine through a table of small scripts, each against its own FakeEnv, and compares
// the result, the error boxes and whatever the row's check looks at. The loop stores the script as
// t.srp, lets the row's setup change the world, calls start() to queue the host's opening bytes,
// then loads and runs. That order matters, because start() reads the host list as it stands at
// that moment. Two smaller tests hold the order of the command table and the rule that loading
// alone does not start a run.
struct Case {
    const char* name;
    // A std::string so that it can hold a NUL. Such a row gives the length itself: ECHO "hi" is 9
    // characters, the NUL 1, ECHO "no" 9 and the line feed 1, so 20. Without the length the string
    // would end at the NUL.
    std::string script;
    // 1 when the script came to an end, which takes in END and Esc pressed between two lines; 0
    // when the file could not be loaded or a command failed.
    int result;
    // An empty list is a claim too: result 0 with {} says that the command fails without a word,
    // as DIAL "555x" does. Result 1 with a box is a warning the script went on after, as with an
    // empty password.
    std::vector<std::string> errors;  // exactly these boxes, in order
    // Called after the script is stored and before start(), so it may replace files as a whole, as
    // the missing file row does, or fill host.
    std::function<void(FakeEnv&)> setup = nullptr;
    // Called last, for what the result and the boxes do not show. A row that needs only this one
    // passes nullptr for setup.
    std::function<void(const FakeEnv&)> check = nullptr;
};

std::string line_n(int i) { return "Error line " + std::to_string(i) + "  "; }
// Builds both scripts and expected output, so the line brings its own ending: "\n" in a script,
// "\r\n" in what ECHO shows. 1000 script lines are expected to give lines_of(100, "x\r\n"), since
// only the first 100 are run.
std::string lines_of(int n, const std::string& line) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line;
    return s;
}

const std::string kUnrec = "<Script error - Unrecognizable command>";
// Has to match the engine's text letter for letter, this spelling included. It is expected for an
// escape that is not accepted, in IF's value as well as in ECHO's text.
const std::string kBadChar = "<Script error - unrecoginzable character>";
// Shared by both forms of IN: with a text it comes after the seconds the script gave, with
// INSTRING after a fixed 7 seconds.
const std::string kTimedOut = "<Script error IN - timed out on input>";
// Only for Esc inside WAIT, IN or UNTIL, which makes the run fail. Esc between two lines leaves no
// box and result 1.
const std::string kEsc = "<Terminated by User>";
// One text for three cases: GOTO without a label, GOTO to a label that is not there, and an IF
// that holds and names a missing label.
const std::string kGoto = "<Error goto - invalid format>";
// In the two-line form of IF the line reported is that of the IF, not of the line after it that
// should have been a GOTO.
const std::string kIf = "<Script error IF statement - invalid format>";

// Both sides go through rig::printable, so a failed comparison prints the converted strings and
// not the raw bytes.
void shown_is(const FakeEnv& e, const std::string& s) { EXPECT_EQ(rig::printable(e.shown), rig::printable(s)); }
void sent_is(const FakeEnv& e, const std::string& s) { EXPECT_EQ(rig::printable(e.sent), rig::printable(s)); }

// Rows share nothing, so one can be added anywhere. The long line row counts like this: ECHO, a
// blank and a quote are 6 characters, 73 letters and the closing quote make 80, and the blank
// after it is the 81st. What follows, ECHO "tail", is then run as a line of its own. In the
// scripts a doubled backslash is one backslash for the engine to interpret, while "\n" is a real
// line feed.
const std::vector<Case> kCases = {
    // Loading.
    {"an empty file runs nothing", "", 1, {}, nullptr, [](const FakeEnv& e) {
         // The whole list is compared, so a further status message would fail the row. A run
         // stopped by Esc between lines ends with "Script stopped" in place of the second one.
         EXPECT_EQ(e.statuses, (std::vector<std::string>{"Running script", "Script done"}));
     }},
    {"a missing file", "", 0, {"Cannot find script file", "Unable to open script file"},
     [](FakeEnv& e) { e.files.clear(); }},
    {"the home directory is the second place", "", 1, {},
     [](FakeEnv& e) { e.files = {{"/home/t.srp", "ECHO \"home\"\n"}}; },
     [](const FakeEnv& e) { shown_is(e, "home\r\n"); }},
    {"a last line without a line break is dropped", "ECHO \"a\"\nECHO \"b\"", 1, {}, nullptr,
     [](const FakeEnv& e) { shown_is(e, "a\r\n"); }},
    {"CR LF ends a line as LF does", "ECHO \"a\"\r\nECHO \"b\"\r\n", 1, {}, nullptr,
     [](const FakeEnv& e) { shown_is(e, "a\r\nb\r\n"); }},
    {"101 lines: the 101st is never read", lines_of(100, "ECHO \"x\"\n") + "ECHO \"never\"\n", 1, {}, nullptr,
     [](const FakeEnv& e) { EXPECT_EQ(e.shown, lines_of(100, "x\r\n")); }},
    {"1000 lines: 100 run", lines_of(1000, "ECHO \"x\"\n"), 1, {}, nullptr,
     [](const FakeEnv& e) { EXPECT_EQ(e.shown, lines_of(100, "x\r\n")); }},
    {"a line longer than 81 characters goes on as the next line",
     "ECHO \"" + std::string(73, 'a') + "\" ECHO \"tail\"\n", 1, {}, nullptr,
     [](const FakeEnv& e) { shown_is(e, std::string(73, 'a') + "\r\ntail\r\n"); }},
    {"a line of 10000 characters", std::string(10000, 'x') + "\nEND\n", 0, {line_n(1) + kUnrec}},
    {"a NUL ends a line", std::string("ECHO \"hi\"\0ECHO \"no\"\n", 20), 1, {}, nullptr,
     [](const FakeEnv& e) { shown_is(e, "hi\r\n"); }},
    {"binary bytes are an unrecognizable command", "\x01\x02\xff\xfe\x7f\n", 0, {line_n(1) + kUnrec}},
    {"an unterminated quote", "ECHO \"abc\n", 0, {line_n(1) + "<Script error ECHO - invalid format>"}},
    // Lines that do nothing, labels, unknown commands.
    {"comments and blank lines", "; a comment\n\n   \n\t;x\necho \"a\"\n", 1, {}, nullptr,
     [](const FakeEnv& e) { shown_is(e, "a\r\n"); }},
    {"a word with a colon alone is a label", "start:\nECHO \"a\"\nx:y\n", 1, {}},
    {"a label followed by a command is unrecognizable", "ECHO \"a\"\nstart: ECHO \"a\"\n", 0,
     {line_n(2) + kUnrec}},
    {"an unknown command", "; one\nHELLO there\n", 0, {line_n(2) + kUnrec}},
    // ECHO and the escapes.
    {"ECHO shows and stores the text with CR LF", "ECHO \"hello world\"\n", 1, {}, nullptr,
     [](const FakeEnv& e) {
         shown_is(e, "hello world\r\n");
         // The line buffer gets the same bytes as the screen, CR LF included.
         EXPECT_EQ(e.linebuf, "hello world\r\n");
         // ECHO is local: nothing of it goes to the host.
         EXPECT_EQ(e.sent, "");
     }},
    {"a number past 255 after good escapes", "ECHO \"a\\13b\\013c\\rd\\65\\2555\"\n", 0,
     {line_n(1) + kBadChar}},
    {"the escape digit rule", "ECHO \"\\13|\\013|\\r|\\65x|\\255\"\n", 1, {}, nullptr,
     [](const FakeEnv& e) { shown_is(e, "\r|\r3|\r|Ax|\xff\r\n"); }},
    {"a backslash and 0", "ECHO \"\\0\"\n", 0, {line_n(1) + kBadChar}},
    {"a backslash and 256", "ECHO \"\\256\"\n", 0, {line_n(1) + kBadChar}},
    {"a backslash and a letter", "ECHO \"\\n\"\n", 0, {line_n(1) + kBadChar}},
    {"a backslash at the end", "ECHO \"a\\\"\n", 0, {line_n(1) + kBadChar}},
    {"ECHO without a text", "ECHO\n", 0, {line_n(1) + "<Script error ECHO - invalid format>"}},
    // OUT.
    {"OUT sends; no echo with local echo off", "OUT \"ATZ\\r\"\n", 1, {}, nullptr,
     [](const FakeEnv& e) {
         // The script's \r becomes one CR. OUT adds no line ending of its own, where ECHO adds CR
         // LF.
         sent_is(e, "ATZ\r");
         // FakeEnv starts with local echo off, so the screen stays empty until a LOCALECHO ON.
         shown_is(e, "");
     }},
    {"OUT shows what it sends with local echo on", "LOCALECHO ON\nOUT \"hi\"\n", 1, {}, nullptr,
     [](const FakeEnv& e) { shown_is(e, "hi"); }},
    {"OUT of an item, case free", "LOCALECHO ON\nOUT CACCT\n", 1, {},
     [](FakeEnv& e) { e.accounts[A::CisAccount] = "70000,123"; },
     [](const FakeEnv& e) {
         // CACCT names an account item, so its stored value is sent, not the word. The password
         // row below writes its items in lower case.
         sent_is(e, "70000,123");
         shown_is(e, "70000,123");
     }},
    {"OUT of a password echoes asterisks", "LOCALECHO ON\nOUT cpass\nOUT dpass\nOUT gpass\n", 1, {},
     [](FakeEnv& e) {
         // Lengths 3, 2 and 1 differ so that the number of asterisks proves something: 3 + 2 + 1 =
         // 6, one for each character and none between the items.
         e.accounts[A::CisPassword] = "sec";
         e.accounts[A::DjPassword] = "ab";
         e.accounts[A::GeniePassword] = "x";
     },
     [](const FakeEnv& e) {
         // The host gets the real characters, run together because OUT puts nothing between them.
         sent_is(e, "secabx");
         shown_is(e, "******");
         // A password must not reach the line buffer in any form, not even as asterisks.
         EXPECT_EQ(e.linebuf, "");
     }},
    {"OUT of an empty password reports it and goes on", "OUT cpass\nOUT \"next\"\n", 1,
     {line_n(1) + "<Script error OUT - Incomplete Account Information>"}, nullptr,
     [](const FakeEnv& e) { sent_is(e, "next"); }},
    {"OUT of an unknown item", "OUT password\n", 0, {line_n(1) + "<Script error OUT - invalid format>"}},
    {"OUT of an unterminated text", "OUT \"abc\n", 0, {line_n(1) + "<Script error OUT - invalid format>"}},
    {"OUT of an empty text", "OUT \"\"\n", 1, {}},
    // WAIT.
    {"WAIT waits its seconds and leaves received bytes", "WAIT 5\nIN INSTRING\nIF INSTRING=\"Q\" GOTO ok:\nEND\nok:\nECHO \"ok\"\n", 1,
     {}, [](FakeEnv& e) { e.host = {{"", "Q", 1000}}; },
     [](const FakeEnv& e) {
         // The byte at 1000 ms wakes the env's wait early, so WAIT has to go on waiting until its
         // own deadline. The clock still reads 5000 after IN INSTRING because Q was already there
         // to be taken.
         EXPECT_EQ(e.clock, 5000u);
         shown_is(e, "ok\r\n");
     }},
    {"WAIT with Esc", "WAIT 60\nECHO \"no\"\n", 0, {line_n(1) + kEsc},
     [](FakeEnv& e) { e.keys_at.emplace(3000, ScriptKey::Esc); },
     [](const FakeEnv& e) {
         // The key comes 3 seconds into a wait of 60, and the clock stops there: WAIT must notice
         // the key when it arrives and not when its time is up.
         EXPECT_EQ(e.clock, 3000u);
         shown_is(e, "");
     }},
    {"WAIT ignores other keys", "WAIT 2\n", 1, {}, [](FakeEnv& e) { e.keys_at.emplace(1000, ScriptKey::Other); }},
    {"WAIT without a number", "WAIT x\n", 0, {line_n(1) + "<Script error WAIT - invalid format>"}},
    {"WAIT alone", "WAIT\n", 0, {line_n(1) + "<Script error WAIT - invalid format>"}},
    // IN with a text.
    {"IN finds a text split across arrivals", "IN \"login:\" 30\nOUT \"guest\\r\"\n", 1, {},
     [](FakeEnv& e) { e.host = {{"", "Welcome\r\nlog", 100}, {"", "in: ", 200}}; },
     [](const FakeEnv& e) {
         // The host sends "log" at 100 ms and "in: " at 200 ms, so the match has to be carried
         // over from one arrival to the next.
         sent_is(e, "guest\r");
         // IN stops at the byte that completes the text. The blank after the colon is left for a
         // later command and so is not among the bytes shown as received.
         EXPECT_EQ(e.received, "Welcome\r\nlogin:");
     }},
    {"IN leaves NULs out of the match", "IN \"ok\" 5\n", 1, {},
     [](FakeEnv& e) { e.host = {{"", std::string("o\0k", 3), 100}}; }},
    {"IN counts letter case", "IN \"ok\" 3\n", 0, {line_n(1) + kTimedOut},
     [](FakeEnv& e) { e.host = {{"", "OK", 100}}; }, [](const FakeEnv& e) { EXPECT_EQ(e.clock, 3000u); }},
    {"IN times out", "ECHO \"a\"\nIN \"never\" 10\n", 0, {line_n(2) + kTimedOut}, nullptr,
     [](const FakeEnv& e) { EXPECT_EQ(e.clock, 10000u); }},
    {"IN with Esc", "IN \"never\" 100\n", 0, {line_n(1) + kEsc},
     [](FakeEnv& e) { e.keys_at.emplace(2500, ScriptKey::Esc); }},
    {"IN under a flood still times out", "IN \"login:\" 2\n", 0, {line_n(1) + kTimedOut},
     [](FakeEnv& e) { e.flood = true; }, [](const FakeEnv& e) { EXPECT_GE(e.clock, 2000u); }},
    {"IN under a flood still sees Esc", "IN \"login:\" 100\n", 0, {line_n(1) + kEsc}, [](FakeEnv& e) {
         // Under a flood rx_getc() never returns -1, so an engine that looked at keys or the time
         // only when input ran dry would never leave this IN.
         e.flood = true;
         // Reading moves the clock by 1 ms for every 10 bytes, so reads alone reach this key after
         // 5000 of them.
         e.keys_at.emplace(500, ScriptKey::Esc);
     }},
    {"IN with an empty text holds at once", "IN \"\" 5\n", 1, {}, nullptr,
     [](const FakeEnv& e) { EXPECT_EQ(e.clock, 0u); }},
    {"IN applies escapes", "IN \"\\13\\10$ \" 5\n", 1, {}, [](FakeEnv& e) { e.host = {{"", "x\r\n$ ", 50}}; }},
    // A log-on dialogue.
    {"a log-on", "IN \"login:\" 30\nOUT \"guest\\r\"\nIN \"Password:\" 10\nOUT cpass\nOUT \"\\r\"\nIN \"$ \" 10\nOUT \"echo hi\\r\"\n",
     1, {},
     [](FakeEnv& e) {
         e.accounts[A::CisPassword] = "pw";
         // The first reply has no text to wait for and is queued by start() for 500 ms. The third
         // waits for "pw\r", which the script sends with two OUT commands; it matches because
         // FakeEnv joins what is sent across calls.
         e.host = {{"", "login: ", 500}, {"guest\r", "Password: ", 100}, {"pw\r", "\r\n$ ", 100}};
     },
     [](const FakeEnv& e) { sent_is(e, "guest\rpw\recho hi\r"); }},
    {"a host that never answers", "IN \"login:\" 30\nOUT \"guest\\r\"\n", 0, {line_n(1) + kTimedOut}, nullptr,
     [](const FakeEnv& e) { sent_is(e, ""); }},
    // IN INSTRING, IF, CLEARSTRING.
    {"IN INSTRING takes one byte", "IN INSTRING\nIN instring\nIF INSTRING=\"ab\" GOTO yes:\nEND\nyes:\nECHO \"y\"\n", 1, {},
     [](FakeEnv& e) { e.host = {{"", "abc", 100}}; }, [](const FakeEnv& e) {
         // INSTRING holds "ab" after the two INs, one byte from each, so the IF jumps to the
         // label.
         shown_is(e, "y\r\n");
         // The c that arrived with them is still unread: IN INSTRING takes no more than its one
         // byte.
         EXPECT_EQ(e.received, "ab");
     }},
    {"IN INSTRING times out after 7 seconds", "IN INSTRING\n", 0, {line_n(1) + kTimedOut}, nullptr,
     [](const FakeEnv& e) { EXPECT_EQ(e.clock, 7000u); }},
    {"IN INSTRING ignores a NUL", "IN INSTRING\nIN INSTRING\nIF INSTRING=\"k\" GOTO y:\nEND\ny:\nECHO \"y\"\n", 1, {},
     [](FakeEnv& e) { e.host = {{"", std::string("\0k", 2), 10}}; }, [](const FakeEnv& e) { shown_is(e, "y\r\n"); }},
    {"IN with another word", "IN something\n", 0, {line_n(1) + "<Script Error IN statement - invalid format>"}},
    {"IN with an unterminated text", "IN \"abc 5\n", 0, {line_n(1) + "<Script Error IN statement - invalid format>"}},
    {"IN with a text and no number is IN INSTRING", "IN \"abc\" x\n", 0,
     {line_n(1) + "<Script Error IN statement - invalid format>"}},
    {"forty IN INSTRING fill it, the 41st fails", "loop:\nIN INSTRING\nGOTO loop:\n", 0,
     {line_n(2) + "<INSTRING variable is FULL>"}, [](FakeEnv& e) { e.host = {{"", std::string(60, 'q'), 10}}; },
     [](const FakeEnv& e) { EXPECT_EQ(e.received, std::string(40, 'q')); }},
    {"CLEARSTRING makes room", lines_of(40, "IN INSTRING\n") + "CLEARSTRING\nIN INSTRING\nIF INSTRING=\"r\" GOTO y:\nEND\ny:\nECHO \"y\"\n",
     1, {}, [](FakeEnv& e) { e.host = {{"", std::string(40, 'q') + "r", 10}}; },
     [](const FakeEnv& e) { shown_is(e, "y\r\n"); }},
    {"IF holds when INSTRING ends with the text", "IN INSTRING\nIN INSTRING\nIN INSTRING\nIN INSTRING\nIF INSTRING=\"OK\" GOTO y:\nEND\ny:\nECHO \"y\"\n",
     1, {}, [](FakeEnv& e) { e.host = {{"", "xxOK", 10}}; }, [](const FakeEnv& e) { shown_is(e, "y\r\n"); }},
    {"IF does not hold when it begins with it", "IN INSTRING\nIN INSTRING\nIN INSTRING\nIN INSTRING\nIF INSTRING=\"OK\" GOTO y:\nECHO \"n\"\nEND\ny:\nECHO \"y\"\n",
     1, {}, [](FakeEnv& e) { e.host = {{"", "OKxx", 10}}; }, [](const FakeEnv& e) { shown_is(e, "n\r\n"); }},
    {"IF with an empty text always holds", "IF INSTRING=\"\" GOTO y:\nECHO \"n\"\ny:\n", 1, {}, nullptr,
     [](const FakeEnv& e) { shown_is(e, ""); }},
    {"IF with a text longer than INSTRING", "IN INSTRING\nIF INSTRING=\"ab\" GOTO y:\nECHO \"n\"\ny:\n", 1, {},
     [](FakeEnv& e) { e.host = {{"", "b", 10}}; }, [](const FakeEnv& e) { shown_is(e, "n\r\n"); }},
    {"IF's value takes escapes (a blank as \\32)", "IN INSTRING\nIN INSTRING\nIF INSTRING=\"a\\32\" GOTO y:\nECHO \"n\"\ny:\n", 1, {},
     [](FakeEnv& e) { e.host = {{"", "a ", 10}}; }, [](const FakeEnv& e) { shown_is(e, ""); }},
    {"IF in two lines, holding", "IF INSTRING=\"\"\nGOTO y:\nECHO \"n\"\ny:\nECHO \"y\"\n", 1, {}, nullptr,
     [](const FakeEnv& e) { shown_is(e, "y\r\n"); }},
    {"IF in two lines, not holding, skips its GOTO", "IF INSTRING=\"zz\"\nGOTO y:\nECHO \"n\"\ny:\nECHO \"y\"\n", 1, {},
     nullptr, [](const FakeEnv& e) { shown_is(e, "n\r\ny\r\n"); }},
    {"IF in two lines without a GOTO", "IF INSTRING=\"\"\nECHO \"n\"\n", 0, {line_n(1) + kIf}},
    {"IF holding on the last line", "IF INSTRING=\"\"\n", 0, {line_n(1) + kIf}},
    {"IF holding with another word than GOTO", "IF INSTRING=\"\" JUMP y:\ny:\n", 0, {line_n(1) + kIf}},
    {"IF on another name", "IF OTHER=\"a\" GOTO y:\n", 0, {line_n(1) + kIf}},
    {"IF without =", "IF INSTRING \"a\" GOTO y:\n", 0, {line_n(1) + kIf}},
    {"IF without a value", "IF INSTRING=\n", 0, {line_n(1) + kIf}},
    {"IF with a bad escape", "IF INSTRING=\"\\x\" GOTO y:\n", 0, {line_n(1) + kBadChar}},
    {"IF to a missing label", "IF INSTRING=\"\" GOTO nowhere:\n", 0, {line_n(1) + kGoto}},
    {"INSTRING is kept from before the script", "IF INSTRING=\"pre\" GOTO y:\nECHO \"n\"\ny:\n", 1, {}, nullptr,
     [](const FakeEnv& e) { shown_is(e, ""); }},
    // GOTO.
    {"GOTO continues after the label", "GOTO b:\na:\nECHO \"a\"\nb:\nECHO \"b\"\n", 1, {}, nullptr,
     [](const FakeEnv& e) { shown_is(e, "b\r\n"); }},
    {"GOTO ignores letter case", "GOTO DONE:\nECHO \"n\"\ndone:\n", 1, {}, nullptr,
     [](const FakeEnv& e) { shown_is(e, ""); }},
    {"GOTO matches the first word of any line", "GOTO echo\nECHO \"first\"\nECHO \"second\"\n", 1, {}, nullptr,
     [](const FakeEnv& e) { shown_is(e, "second\r\n"); }},
    {"GOTO to a missing label", "GOTO nowhere:\n", 0, {line_n(1) + kGoto}},
    {"GOTO without a label", "ECHO \"a\"\nGOTO\n", 0, {line_n(2) + kGoto}},
    {"a GOTO loop without a wait stops on Esc", "loop:\nECHO \"x\"\nGOTO loop:\n", 1, {},
     [](FakeEnv& e) { e.esc_at_line = 30001; },
     [](const FakeEnv& e) {
         // GOTO goes on after the label, so the label line is run once and each round is two
         // lines, ECHO and GOTO. 30001 lines are 1 + 2 * 15000, which makes 15000 ECHOs of 3 bytes
         // each: x, CR and LF.
         EXPECT_EQ(e.shown.size(), 15000u * 3);
         // Esc between lines is an ordinary stop, with result 1 and no box, so this status is what
         // tells it from a script that ran to its end.
         EXPECT_EQ(e.statuses.back(), "Script stopped");
     }},
    // END, CLS, PAUSE, LOCALECHO.
    {"END ends", "ECHO \"a\"\nEND\nECHO \"b\"\n", 1, {}, nullptr, [](const FakeEnv& e) { shown_is(e, "a\r\n"); }},
    {"CLS clears", "CLS\n", 1, {}, nullptr, [](const FakeEnv& e) { EXPECT_EQ(e.clears, 1); }},
    {"PAUSE waits for a key", "PAUSE\nECHO \"on\"\n", 1, {}, [](FakeEnv& e) { e.keys_at.emplace(9000, ScriptKey::Esc); },
     [](const FakeEnv& e) {
         // The prompt gets its own CR LF. The key here is Esc, and for PAUSE it is a key like
         // another: the script goes on and ECHO is run.
         shown_is(e, "Pausing:  Strike any key when ready....\r\non\r\n");
         // PAUSE has no deadline, so the clock goes straight to the time of the key.
         EXPECT_EQ(e.clock, 9000u);
     }},
    {"LOCALECHO with or without quotes, either case", "LOCALECHO \"on\"\nOUT \"a\"\nLOCALECHO off\nOUT \"b\"\nLOCALECHO On\nOUT \"c\"\n",
     1, {}, nullptr, [](const FakeEnv& e) { shown_is(e, "ac"); }},
    {"LOCALECHO with another word", "LOCALECHO maybe\n", 0, {line_n(1) + "<Invalid data>"}},
    // The line settings.
    {"BAUD 2450 selects 2400", "BAUD \"2450\"\n", 1, {}, nullptr, [](const FakeEnv& e) {
         // A rate need not be exact to be accepted: 2450 is taken as 2400, while 2000 further down
         // is refused.
         EXPECT_EQ(e.format.baud_code, 24);
         // A change of speed opens the port again once. The next row names the speed already in
         // use and expects no reopening.
         EXPECT_EQ(e.reopens, 1);
     }},
    {"BAUD of the live speed reopens nothing", "BAUD \"9600\"\n", 1, {}, nullptr,
     [](const FakeEnv& e) { EXPECT_EQ(e.reopens, 0); }},
    {"BAUD skips the first character unchecked", "BAUD 2400\n", 0, {line_n(1) + "<Invalid Baud Rate>"}},
    {"BAUD of a rate there is not", "BAUD \"2000\"\n", 0, {line_n(1) + "<Invalid Baud Rate>"}},
    {"BAUD when the port does not open again", "BAUD \"1200\"\n", 0, {line_n(1) + "<Invalid Comport>"},
     [](FakeEnv& e) { e.reopen_result = 2; }},
    {"DATA, STOP, PARITY", "DATA \"7\"\nPARITY \"e\"\nSTOP \"2\"\n", 1, {}, nullptr, [](const FakeEnv& e) {
         // The three settings are read after all three commands, which shows that each command
         // keeps what the earlier ones had set.
         EXPECT_EQ(e.format.data_bits, 7);
         // The script gives a small e; the format holds the capital letter.
         EXPECT_EQ(e.format.parity, 'E');
         EXPECT_EQ(e.format.stop_bits, 2);
         // Each command opens the port again by itself; changes are not saved up into one.
         EXPECT_EQ(e.reopens, 3);
     }},
    {"DATA 9", "DATA \"9\"\n", 0, {line_n(1) + "<Invalid Data length>"}},
    {"STOP 3", "STOP \"3\"\n", 0, {line_n(1) + "<Invalid stop bit size>"}},
    {"PARITY X", "PARITY \"X\"\n", 0, {line_n(1) + "<Invalid parity>"}},
    {"XONXOFF and RTSCTS", "XONXOFF \"ON\"\nRTSCTS \"on\"\nXONXOFF \"OFF\"\n", 1, {}, nullptr, [](const FakeEnv& e) {
         // Off is also the value FakeEnv starts with, so this line alone would pass if XONXOFF did
         // nothing. The count of reopenings below shows that both of its commands arrived.
         EXPECT_FALSE(e.xon_xoff);
         // Turning XONXOFF off again must leave the other kind of flow control on.
         EXPECT_TRUE(e.rts_cts);
         EXPECT_EQ(e.reopens, 3);
     }},
    {"XONXOFF of another word", "XONXOFF \"YES\"\n", 0, {line_n(1) + "<Invalid data>"}},
    {"RTSCTS and no port", "RTSCTS \"ON\"\n", 0, {line_n(1) + "<Invalid Comport>"},
     [](FakeEnv& e) { e.reopen_result = 2; }},
    {"XONXOFF and a port already open fails quietly", "XONXOFF \"ON\"\n", 0, {},
     [](FakeEnv& e) { e.reopen_result = 1; }},
    // UNTIL.
    {"UNTIL waits for the time of day", "UNTIL \"12:05\"\n", 1, {}, nullptr,
     [](const FakeEnv& e) { EXPECT_EQ(e.clock, 5 * 60000u); }},
    {"UNTIL across midnight", "UNTIL \"00:01\"\n", 1, {},
     [](FakeEnv& e) { e.day_start = FakeEnv::kDay - 30000; },
     [](const FakeEnv& e) { EXPECT_EQ(e.clock, 90000u); }},
    {"UNTIL with Esc", "UNTIL \"13:00\"\n", 0, {line_n(1) + kEsc},
     [](FakeEnv& e) { e.keys_at.emplace(600000, ScriptKey::Esc); }},
    {"UNTIL of a time never shown", "UNTIL \"9:30\"\n", 0, {line_n(1) + "<Script error UNTIL - invalid format>"}},
    {"UNTIL 24:00", "UNTIL \"24:00\"\n", 0, {line_n(1) + "<Script error UNTIL - invalid format>"}},
    // DIAL.
    {"DIAL a number", "DIAL \"555-1234,,9\"\nECHO \"on\"\n", 1, {}, nullptr, [](const FakeEnv& e) {
         // The number goes to dial() as written, with its hyphen and commas. The letter in the
         // next row makes the command fail before dial() is called.
         EXPECT_EQ(e.dialed, (std::vector<std::string>{"555-1234,,9"}));
     }},
    {"DIAL of a number with a letter fails quietly", "DIAL \"555x\"\n", 0, {}, nullptr,
     [](const FakeEnv& e) { EXPECT_TRUE(e.dialed.empty()); }},
    {"a failed dial ends the script", "DIAL \"5551234\"\nECHO \"no\"\n", 0, {},
     [](FakeEnv& e) { e.dial_result = 0; }, [](const FakeEnv& e) { shown_is(e, ""); }},
    {"DIAL of an access number, echoed", "LOCALECHO ON\nDIAL telenet\n", 1, {},
     [](FakeEnv& e) { e.accounts[A::Telenet] = "5550101"; },
     [](const FakeEnv& e) {
         // A name without quotes is looked up among the account items, and the stored number is
         // dialed.
         EXPECT_EQ(e.dialed, (std::vector<std::string>{"5550101"}));
         // With local echo on the number is shown as well, without a line ending.
         shown_is(e, "5550101");
     }},
    {"DIAL of an empty access number", "DIAL tymnet\n", 0, {line_n(1) + "<Script error DIAL - No network phone number>"}},
    {"DIAL of an unknown item fails quietly", "DIAL somewhere\n", 0, {}},
    {"DIAL never dials a password", "LOCALECHO ON\nDIAL cpass\n", 0, {},
     [](FakeEnv& e) { e.accounts[A::CisPassword] = "secret"; },
     [](const FakeEnv& e) {
         // The password is filled in by the setup, so the refusal cannot come from an empty item.
         EXPECT_TRUE(e.dialed.empty());
         // Local echo is on so that this means something: the password must not appear on the
         // screen either.
         shown_is(e, "");
     }},
    // Transfers.
    {"SEND a file", "SEND \"ymodem\" \"up.bin\"\n", 1, {}, [](FakeEnv& e) { e.files["up.bin"] = "x"; },
     [](const FakeEnv& e) {
         // The script writes ymodem in small letters and still selects the protocol. The setup
         // adds up.bin because SEND fails when the file is not there; the Kermit row with wild
         // cards passes without any such file.
         EXPECT_EQ(e.transfers, (std::vector<Transfer>{{ScriptXfer::Send, XferProtocolId::Ymodem, "up.bin"}}));
     }},
    {"SEND of a missing file", "SEND \"Ymodem\" \"gone.bin\"\n", 0, {line_n(1) + "<Script error SEND - Cannot find file>"},
     nullptr, [](const FakeEnv& e) { EXPECT_TRUE(e.transfers.empty()); }},
    {"SEND without a file", "SEND \"Xmodem\"\n", 0, {line_n(1) + "<Script error SEND - invalid format>"}},
    {"SEND with Kermit wild cards", "SEND \"Kermit\" \"*.txt\"\n", 1, {}},
    {"RECEIVE into the current directory", "RECEIVE \"Ymodem-G\"\n", 1, {}, nullptr, [](const FakeEnv& e) {
         // Without a name the file handed to transfer() is an empty string.
         EXPECT_EQ(e.transfers, (std::vector<Transfer>{{ScriptXfer::Receive, XferProtocolId::YmodemG, ""}}));
     }},
    {"RECEIVE Xmodem names its file", "RECEIVE \"Xmodem CRC\" \"got.bin\"\n", 1, {}, nullptr, [](const FakeEnv& e) {
         // The Xmodem protocol carries no file name, so the script has to give one; the next row
         // shows the error when it does not.
         EXPECT_EQ(e.transfers, (std::vector<Transfer>{{ScriptXfer::Receive, XferProtocolId::XmodemCrc, "got.bin"}}));
     }},
    {"RECEIVE Xmodem without a file", "RECEIVE \"Xmodem\"\n", 0, {line_n(1) + "<Script error RECEIVE - invalid format>"}},
    {"RECEIVE Zmodem takes a batch", "RECEIVE \"Zmodem\"\n", 1, {}, nullptr, [](const FakeEnv& e) {
         // Zmodem sends the names along with the files, so none is needed here, in contrast to
         // Xmodem.
         EXPECT_EQ(e.transfers, (std::vector<Transfer>{{ScriptXfer::Receive, XferProtocolId::Zmodem, ""}}));
     }},
    {"an unknown protocol", "RECEIVE \"Jmodem\"\n", 0, {line_n(1) + "<Script error - Unknown transfer protocol>"}},
    {"a failed transfer", "RECEIVE \"Kermit\"\nECHO \"no\"\n", 0, {line_n(1) + "<Script error - Transfer failed>"},
     [](FakeEnv& e) { e.transfer_result = 0; }},
};

TEST(ScriptEngine, EveryCommandAgainstAScriptedHost) {
    for (const Case& c : kCases) {
        // Adds the row's name to a failure's message; without it a failure in this loop would not
        // say which script it came from.
        SCOPED_TRACE(c.name);
        // A new world for each row: clock at 0, noon, local echo off, nothing recorded.
        FakeEnv env;
        env.files["t.srp"] = c.script;
        if (c.setup) c.setup(env);
        env.start();
        ScriptInString in;
        // This row is found by its name. Were it renamed, INSTRING would start out empty, its IF
        // would not hold and "n" would be shown.
        if (std::string(c.name).find("kept from before") != std::string::npos) {
            // Four bytes without a terminator; len alone says how long the text is. "xpre" has an
            // x in front because IF compares the end of INSTRING, so "pre" still matches.
            std::memcpy(in.text, "xpre", 4);
            in.len = 4;
        }
        ScriptEngine e(env, in);
        // When the load fails there is nothing to run, and finish() is called directly so that the
        // run still gets its result and its clean-up.
        const int r = e.load("t.srp") ? e.run() : (e.finish(), e.result());
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(env.errors, c.errors);
        // Checked for failed loads and failed commands too: INSTRING belongs to the caller and
        // must not carry text over into another script.
        EXPECT_EQ(in.len, 0) << "INSTRING is emptied at the end";
        // Set when the engine waits with no deadline and nothing is left to happen. FakeEnv then
        // presses Esc to end the test, and this turns that rescue into a failure.
        EXPECT_FALSE(env.waited_forever);
        if (c.check) c.check(env);
    }
}

// Compares the whole list, so adding, renaming or moving a command fails here even if the command
// itself works.
TEST(ScriptEngine, TheCommandTableInItsLookupOrder) {
    std::vector<std::string> names;
    for (const ScriptCommand& c : script_commands()) names.emplace_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ECHO", "OUT", "WAIT", "IN", "DIAL", "BAUD", "DATA", "STOP", "PARITY",
                                               "XONXOFF", "RTSCTS", "END", "GOTO", "CLS", "UNTIL", "CLEARSTRING", "IF",
                                               "PAUSE", "LOCALECHO", "SEND", "RECEIVE", "EXIT"}));
    // Counted from 0, with ECHO at 0 and UNTIL at 14. The mixed letters show that the lookup
    // ignores case.
    EXPECT_EQ(script_command_index("clearString"), 15);
    // The beginning of a name is not enough; -1 means that no command was found.
    EXPECT_EQ(script_command_index("ECH"), -1);
}

TEST(ScriptEngine, OneLineAStep) {
    FakeEnv env;
    ScriptInString in;
    ScriptEngine e(env, in);
    // Takes the script's bytes directly, so no file is put into the env.
    e.load_bytes("ECHO \"a\"\n; c\nECHO \"b\"\n");
    // The comment in the middle counts as a line. ASSERT ends the test at once if the load went
    // wrong, as the step below would then prove nothing.
    ASSERT_EQ(e.line_count(), 3);
    EXPECT_FALSE(e.step()) << "no step before the run starts";
}

}  // namespace
