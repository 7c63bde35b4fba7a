// The switches of unattended runs: what each takes, and which do not go
// together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell_transfer.h"
#include "app/switches.h"
#include "xfer/protocols.h"

namespace {

Switches parse(std::vector<const char*> args) {
    args.insert(args.begin(), "korvex");
    return parse_switches(static_cast<int>(args.size()), args.data());
}

TEST(AutoSwitches, WhatEachTakes) {
    Switches s = parse({"--headless", "--script", "boot.kxs", "--exit", "--line", "115200", "--log=run.log",
                        "--log-sent", "--mirror", "/tmp/m.sock", "/s"});
    EXPECT_EQ(s.error, "");
    EXPECT_TRUE(s.automation.headless);
    EXPECT_EQ(s.automation.script, "boot.kxs");
    EXPECT_TRUE(s.automation.exit);
    EXPECT_EQ(s.automation.log, "run.log");
    EXPECT_TRUE(s.automation.log_sent);
    EXPECT_EQ(s.automation.mirror, "/tmp/m.sock");
    EXPECT_FALSE(s.show_about) << "the switches after them are still read";
    ASSERT_TRUE(s.line);

    s = parse({"--send", "ymodem", "a.bin", "b.bin", "--com1=/dev/ttyUSB0"});
    EXPECT_EQ(s.error, "");
    EXPECT_TRUE(s.automation.headless) << "a transfer from the shell is headless";
    EXPECT_EQ(s.automation.send_protocol, "ymodem");
    EXPECT_EQ(s.automation.send_files, (std::vector<std::string>{"a.bin", "b.bin"}));
    EXPECT_EQ(s.com_spec[0], "/dev/ttyUSB0");

    s = parse({"--receive", "kermit", "--com1=x"});
    EXPECT_EQ(s.automation.receive_protocol, "kermit");
    EXPECT_EQ(s.automation.receive_into, "");
    s = parse({"--receive=kermit", "in"});
    EXPECT_EQ(s.automation.receive_protocol, "kermit");
    EXPECT_EQ(s.automation.receive_into, "in");
}

TEST(AutoSwitches, MissingValuesAndConflicts) {
    struct Case {
        std::vector<const char*> args;
        std::string parse_error;  // "" none
        std::string conflict;     // "" none
    } cases[] = {
        {{"--script"}, "--script needs a value", ""},
        {{"--script", "--exit"}, "--script needs a value", "--exit needs --script"},
        {{"--mirror="}, "--mirror needs a value", ""},
        {{"--send", "ymodem"}, "--send needs a protocol and the files to send", ""},
        {{"--send"}, "--send needs a value", ""},
        {{"--receive"}, "--receive needs a value", ""},
        {{"--send", "ymodem", "a", "--receive", "kermit"}, "", "--send and --receive do not go together"},
        {{"--headless", "--send", "ymodem", "a", "--script", "s.kxs"}, "",
         "a transfer from the command line and --script do not go together"},
        {{"--exit"}, "", "--exit needs --script"},
        {{"--log-sent"}, "", "--log-sent needs --log"},
        {{"--script", "s.kxs", "--exit", "--log", "l", "--log-sent"}, "", ""},
    };
    for (const Case& c : cases) {
        const Switches s = parse(c.args);
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(s.error, c.parse_error);
        EXPECT_EQ(auto_switch_conflict(s.automation), c.conflict);
    }
}

TEST(AutoSwitches, ProtocolsByTheTablesNames) {
    // Every row by its own name, and by the shell-friendly spelling.
    for (const XferProtocol& p : xfer_protocols()) EXPECT_EQ(shell_protocol_named(p.name), &p) << p.name;
    struct Case {
        const char* typed;
        XferProtocolId id;
    } cases[] = {
        {"ymodem-g", XferProtocolId::YmodemG}, {"XMODEM1K", XferProtocolId::Xmodem1k},
        {"xmodem-crc", XferProtocolId::XmodemCrc}, {"compuserve-b+", XferProtocolId::Bplus},
        {"super_kermit", XferProtocolId::SuperKermit},
    };
    for (const Case& c : cases) {
        const XferProtocol* p = shell_protocol_named(c.typed);
        ASSERT_NE(p, nullptr) << c.typed;
        EXPECT_EQ(p->id, c.id) << c.typed;
    }
    EXPECT_EQ(shell_protocol_named("zork"), nullptr);
    EXPECT_EQ(shell_protocol_named(""), nullptr);
}

TEST(AutoSwitches, TransferProblems) {
    AutoSwitches a;
    a.send_protocol = "zork";
    a.send_files = {"/etc/hostname"};
    EXPECT_NE(shell_transfer_problem(a).find("unknown protocol 'zork' (ASCII, Kermit"), std::string::npos);
    a.send_protocol = "xmodem";
    a.send_files = {"/etc/hostname", "/etc/hostname"};
    EXPECT_EQ(shell_transfer_problem(a), "Xmodem sends one file");
    a.send_files = {"/nonexistent/file"};
    EXPECT_EQ(shell_transfer_problem(a), "cannot read /nonexistent/file");
    a.send_files = {"/etc"};
    EXPECT_EQ(shell_transfer_problem(a), "cannot read /etc") << "a directory is no file to send";
    a = {};
    a.receive_protocol = "xmodem";
    EXPECT_EQ(shell_transfer_problem(a), "Xmodem receives into a file: --receive PROTOCOL FILE");
    a.receive_into = "/tmp";
    EXPECT_EQ(shell_transfer_problem(a), "/tmp is a directory; Xmodem receives into a file");
    a.receive_protocol = "ymodem";
    EXPECT_EQ(shell_transfer_problem(a), "");
    a.receive_into = "/etc/hostname";
    EXPECT_EQ(shell_transfer_problem(a), "/etc/hostname is not a directory");
}

}  // namespace
