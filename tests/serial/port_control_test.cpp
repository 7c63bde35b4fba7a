/*
 * Checks the serial port calls from open to close, the waits built on the clock, and the settings
 * that tie port numbers to devices. The port tests act through the com_ calls and look at the
 * result from far(), the other end of an in-memory line, which also plays the peer's bytes and
 * modem signals. Calls on an open line name no port, so the table loops close the line before they
 * open it again. The clock tests start a virtual clock at chosen times of day, which lets them
 * expect waits to the millisecond. The port specification tests replace device_present, so the
 * default devices do not depend on the machine.
 */
#include <fstream>

#include "platform/bell.h"
#include "line_fixture.h"
#include "rig/tempdir.h"
#include "serial/context.h"

namespace {

using Port = MemoryLineTest;

TEST_F(Port, OpenTwiceGivesOneAndChangesNothing) {
    ASSERT_EQ(com_open(1, 'E', 1, 7, 24, 0, 1, 3, 0), 0);
    // The second open differs in parity, stop bits, data bits, speed, flow control and time-out,
    // so a setting that leaked through would show below.
    EXPECT_EQ(com_open(1, 'N', 2, 8, 1152, 1, 0, 15, 0), 1);
    EXPECT_EQ(far().params().baud, 2400);
    EXPECT_EQ(far().params().parity, 'E');
    EXPECT_EQ(far().params().data_bits, 7);
    // An XOFF from the far end holds output only while xon_xoff is on. Had the second open
    // switched it off, the byte would go out instead of giving up with -2.
    far().send("\x13");
    EXPECT_EQ(com_putc('A'), -2) << "xon_xoff still on";
}

// Result 4 refuses the interrupt number (8 and 1 here), 2 covers a port number outside the range,
// and the device's own 2 or 3 comes back unchanged.
TEST_F(Port, OpenResultCodes) {
    struct Case {
        int port, irq, device_result, expect;
    } cases[] = {
        {1, 0, 0, 0}, {1, 4, 0, 0},  {1, 8, 0, 4}, {1, 1, 0, 4},
        {1, 0, 2, 2}, {1, 0, 3, 3},  {5, 0, 0, 2}, {0, 0, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "port " << c.port << " irq " << c.irq);
        // A line left open by a successful case would make the next open return 1.
        com_close();
        far().set_open_result(c.device_result);
        EXPECT_EQ(com_open(c.port, 'N', 1, 8, 96, 0, 0, 3, c.irq), c.expect);
        EXPECT_EQ(com_is_open(), c.expect == 0);
    }
}

TEST_F(Port, AutomaticIrq) {
    struct Case {
        int port, irq;
    } cases[] = {{1, 4}, {2, 3}, {3, 4}, {4, 3}};
    for (const auto& c : cases) {
        com_close();
        // Ports 2 to 4 need the in-memory line too, or the open would look for a real device.
        com_set_port_spec(c.port, "memory");
        ASSERT_EQ(com_open(c.port, 'N', 1, 8, 96, 0, 0, 3, 0), 0);
        EXPECT_EQ(serial::com_irq_in_use(), c.irq) << "COM" << c.port;
    }
}

// The speed code is the rate divided by 100: 96 gives 9600 and 1152 gives 115200.
TEST_F(Port, LineParameters) {
    struct Case {
        char parity;
        int stop, data, code, baud;
    } cases[] = {
        {'N', 1, 8, 3, 300},     {'E', 1, 7, 12, 1200},   {'O', 2, 8, 24, 2400},
        {'N', 1, 8, 96, 9600},   {'N', 1, 8, 384, 38400}, {'N', 1, 8, 576, 57600},
        {'N', 1, 8, 1152, 115200},
    };
    for (const auto& c : cases) {
        com_close();
        ASSERT_EQ(com_open(1, c.parity, c.stop, c.data, c.code, 0, 0, 3, 0), 0);
        const auto& p = far().params();
        EXPECT_EQ(p.baud, c.baud) << c.code;
        EXPECT_EQ(p.parity, c.parity);
        EXPECT_EQ(p.stop_bits, c.stop);
        EXPECT_EQ(p.data_bits, c.data);
    }
    // Without this close the result would be 1 for an open line, not 2 for the bad code.
    com_close();
    EXPECT_EQ(com_open(1, 'N', 1, 8, 0, 0, 0, 3, 0), 2) << "no rate for code 0";
}

TEST_F(Port, CloseLeavesDtrOnAndCarrierReadable) {
    ASSERT_EQ(open(), 0);
    EXPECT_TRUE(far().dtr());
    EXPECT_TRUE(far().rts());
    far().send("xyz");
    com_close();
    EXPECT_FALSE(com_is_open());
    EXPECT_TRUE(far().dtr());
    EXPECT_FALSE(far().rts());
    EXPECT_EQ(com_rx_count(), 0);
    EXPECT_EQ(com_carrier(), 1);
    // Carrier is read live after the close, not remembered from it: dropping it at the far end
    // changes the answer.
    far().set_dcd(false);
    EXPECT_EQ(com_carrier(), 0);
    com_close();  // closing a closed port does nothing
    far().send("lost");
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(com_rx_count(), 0);
}

TEST_F(Port, ModemLines) {
    ASSERT_EQ(open(), 0);
    com_dtr_off();
    EXPECT_FALSE(far().dtr());
    EXPECT_TRUE(far().rts());
    com_dtr_on();
    EXPECT_TRUE(far().dtr());
    com_rts_off();
    EXPECT_FALSE(far().rts());
    EXPECT_TRUE(far().dtr());
    com_rts_on();
    EXPECT_TRUE(far().rts());
    far().set_cts(false);
    EXPECT_EQ(com_cts(), 0);
    far().set_cts(true);
    EXPECT_EQ(com_cts(), 1);
    com_close();
    com_dtr_off();  // the hang-up also works on a closed port
    EXPECT_FALSE(far().dtr());
}

TEST_F(Port, BreakLastsAtLeast201Ms) {
    ASSERT_EQ(open(), 0);
    bool during = false;
    // The sample must be scheduled before the call, because com_send_break returns only after the
    // break has ended. At 200 ms the line must still be in break, one millisecond before the end.
    far().after(200, [&] { during = far().in_break(); });
    uint64_t t0 = platform::millis();
    com_send_break();
    EXPECT_EQ(platform::millis() - t0, 201u);
    EXPECT_TRUE(during);
    EXPECT_FALSE(far().in_break());
    EXPECT_EQ(far().breaks(), 1);
}

TEST_F(Port, MissingDeviceGivesTwo) {
    com_set_port_spec(2, "/nonexistent/ttyKX9");
    EXPECT_EQ(com_open(2, 'N', 1, 8, 96, 0, 0, 3, 0), 2);
    com_set_port_spec(2, "/dev/null");  // not a tty
    EXPECT_EQ(com_open(2, 'N', 1, 8, 96, 0, 0, 3, 0), 2);
    for (const char* spec : {"tcp:127.0.0.1:1", "telnet:127.0.0.1:1", "tcp:127.0.0.1", "telnet:",
                             "tcp:[::1"}) {
        com_set_port_spec(2, spec);  // nothing listens there, or no host or port
        EXPECT_EQ(com_open(2, 'N', 1, 8, 96, 0, 0, 3, 0), 2) << spec;
    }
    EXPECT_FALSE(com_is_open());
    // With the default device reported as present, the empty specification below resolves to its
    // path and not to the built-in modem.
    serial::context().device_present = [](const std::string&) { return true; };
    com_set_port_spec(2, "");
    EXPECT_EQ(com_port_spec(2), "/dev/ttyS1");
}

TEST_F(Port, Sounds) {
    int bells = platform::console().bells();
    beep();
    EXPECT_EQ(platform::console().bells(), bells + 1);
    uint64_t t0 = platform::millis();
    alert_chirps();
    // The earlier beep accounts for one of the three, so this asks for at least two from
    // alert_chirps.
    EXPECT_GE(platform::console().bells(), bells + 3);
    EXPECT_EQ(platform::millis() - t0, 240u) << "two gaps of 120 ms between the chirps";
}

// Transmit timer and clock waits, across midnight.
struct ClockCase {
    const char* name;
    uint64_t start_ms_of_day;
    // delay_ticks(18): to the first millisecond of the 19th tick from the
    // one in progress (noon is on a tick boundary: all 19 ticks).
    uint64_t ticks18_ms;
};
// The starts put midnight at different points. From 700 ms before, it passes inside
// delay_ticks(18); from 1.5 s before, that delay ends after 1006 ms and the five-second one
// crosses; from 20 s before, only the 60-second one does. Noon is the plain case.
const ClockCase kClockStarts[] = {
    {"noon", 12 * 3600 * 1000ULL, 1044},
    {"just before midnight", platform::kMsPerDay - 700, 1030},
    {"20 s before midnight", platform::kMsPerDay - 20000, 996},
    {"1.5 s before midnight", platform::kMsPerDay - 1500, 1006},
};

TEST(SerialClock, TimerExpiresAfterTimeoutAcrossMidnight) {
    for (const auto& c : kClockStarts) {
        SCOPED_TRACE(c.name);
        // The reset comes before the start time is set, since it puts the clock at its own
        // starting point, noon, which ZeroAndNegativeDelays relies on.
        rig::reset();
        platform::clock_use_virtual(c.start_ms_of_day);
        com_set_tx_timeout(3);
        com_timer_start();
        // With a 3 s time-out the checks fall at 1900 and 3100 ms. For the two latest starts
        // midnight has already passed at the first check, so a bare difference of times of day
        // would go wrong.
        platform::clock_advance(1900);
        EXPECT_EQ(com_timer_expired(), 0);
        platform::clock_advance(1200);
        EXPECT_EQ(com_timer_expired(), 1);
    }
}

TEST(SerialClock, DelayTicksAndSecondsAcrossMidnight) {
    for (const auto& c : kClockStarts) {
        SCOPED_TRACE(c.name);
        rig::reset();
        platform::clock_use_virtual(c.start_ms_of_day);
        uint64_t t0 = platform::millis();
        delay_ticks(18);  // past entry + 18: 19 ticks from the one in progress
        EXPECT_EQ(platform::millis() - t0, c.ticks18_ms);
        // The delay above ended on the first millisecond of a tick, so this one begins aligned and
        // a single figure fits all four starts: 91 ticks of about 54.93 ms are 4998 ms.
        t0 = platform::millis();
        delay_seconds(5);  // 91 ticks, from the start of one
        EXPECT_EQ(platform::millis() - t0, 4998u);
        uint64_t idles = platform::idle_count();
        delay_seconds(60);
        EXPECT_LE(platform::idle_count() - idles, 3u) << "one sleep, not a poll loop";
    }
}

TEST(SerialClock, ZeroAndNegativeDelays) {
    rig::reset();
    uint64_t t0 = platform::millis();
    delay_seconds(0);
    // A delay of n ticks ends n + 1 ticks on, counting the one in progress, so -1 waits for
    // nothing while 0 still waits for the current tick to end.
    delay_ticks(-1);
    EXPECT_EQ(platform::millis(), t0);
    delay_ticks(0);
    EXPECT_EQ(platform::millis() - t0, 55u) << "the tick in progress (noon: a whole one)";
}

// kxports.cfg
TEST(PortsCfg, Parse) {
    auto e = serial::ports_cfg_parse(
        "# ports\n"
        "COM1=/dev/ttyUSB0\n"
        "  com2 = telnet:bbs.example:23  \r\n"
        "\n"
        "LPT1=|lp -d office\n"
        "  # COM3=/dev/ttyS9\n"
        "no equals sign\n"
        "=nokey\n"
        "COM4=\n");
    // Nine lines give four entries: comments, the blank line, the line without an equals sign and
    // the one with an empty key are skipped, while COM4 with an empty value is kept.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].key, "COM1");
    EXPECT_EQ(e[0].value, "/dev/ttyUSB0");
    EXPECT_EQ(e[0].line, 2);
    EXPECT_EQ(e[1].key, "COM2");
    EXPECT_EQ(e[1].value, "telnet:bbs.example:23");
    EXPECT_EQ(e[2].key, "LPT1");
    EXPECT_EQ(e[2].value, "|lp -d office");
    EXPECT_EQ(e[3].key, "COM4");
    EXPECT_EQ(e[3].value, "");
}

TEST(PortsCfg, CommandLineBeatsFileBeatsDefault) {
    rig::TempDir dir;
    serial::context().device_present = [](const std::string&) { return true; };
    {
        // The inner block closes the stream, so the text is written out before it is read back.
        // The upper-case name must be found just as the lower-case one in the next tests is.
        std::ofstream f(dir.path() + "/KXPORTS.CFG");
        f << "COM1=/dev/ttyUSB0\nCOM2=tcp:127.0.0.1:2323\nLPT2=lpt2.out\n";
    }
    auto entries = serial::com_configure_ports({"", "memory", "", ""}, dir.path());
    EXPECT_EQ(com_port_spec(1), "/dev/ttyUSB0");
    EXPECT_EQ(com_port_spec(2), "memory");
    EXPECT_EQ(com_port_spec(3), "/dev/ttyS2");
    EXPECT_EQ(com_port_spec(4), "/dev/ttyS3");
    // The result holds the file's entries as read: COM2 is there although the command line
    // overrode it, and so is LPT2, which is no serial port.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].key, "LPT2");
    // Without a file COM1 returns to its default, so nothing from the previous configuration
    // carries over.
    serial::com_configure_ports({"", "", "", ""}, dir.path() + "/missing");
    EXPECT_EQ(com_port_spec(1), "/dev/ttyS0");
}

// A fresh machine without serial ports dials out through the built-in
// modem; a port named on the command line or in kxports.cfg stays as named.
TEST(PortsCfg, MissingDefaultDeviceIsTheBuiltInModem) {
    rig::TempDir dir;
    dir.write("kxports.cfg", "COM3=/dev/ttyUSB7\n");
    serial::context().device_present = [](const std::string& path) { return path == "/dev/ttyS1"; };
    // COM4 is named with the very path that is its default, and that device is absent. It must
    // stay, because the modem replaces only a port that nobody named.
    serial::com_configure_ports({"", "", "", "/dev/ttyS3"}, dir.path());
    EXPECT_EQ(com_port_spec(1), "modem");
    EXPECT_EQ(com_port_spec(2), "/dev/ttyS1");
    EXPECT_EQ(com_port_spec(3), "/dev/ttyUSB7");
    EXPECT_EQ(com_port_spec(4), "/dev/ttyS3");
    // These calls examine the real file system and not the replacement above, which would answer
    // false for /dev/null.
    EXPECT_FALSE(serial::serial_device_present(dir.file("kxports.cfg"))) << "not a device";
    EXPECT_FALSE(serial::serial_device_present("/dev/ttyS-none"));
    EXPECT_TRUE(serial::serial_device_present("/dev/null")) << "a device the kernel keeps no UART type for";
}

TEST(PortMap, CharsetWordsPerPort) {
    rig::reset();
    rig::TempDir dir;
    {
        std::ofstream f(dir.path() + "/kxports.cfg");
        f << "COM1.charset=utf-8\ncom2.CHARSET = CP437\nCOM3.charset=latin-1\nCOM4.charset=klingon\n";
    }
    serial::com_configure_ports({"", "", "", ""}, dir.path());
    EXPECT_EQ(com_port_charset(1), HostCharset::Utf8);
    EXPECT_EQ(com_port_charset(2), HostCharset::Cp437);
    EXPECT_EQ(com_port_charset(3), HostCharset::Latin1);
    EXPECT_EQ(com_port_charset(4), HostCharset::Auto);  // an unknown word leaves the default
    EXPECT_EQ(com_port_charset(0), HostCharset::Auto);
    serial::com_configure_ports({"", "", "", ""}, dir.path() + "/missing");
    EXPECT_EQ(com_port_charset(1), HostCharset::Auto);
    HostCharset cs;
    for (const char* w : {"UTF8", "iso-8859-1", "auto"}) EXPECT_TRUE(host_charset_parse(w, &cs)) << w;
    // The whole word has to match: neither a shortened form nor one with an extra character is
    // accepted.
    for (const char* w : {"", "utf", "utf-88"}) EXPECT_FALSE(host_charset_parse(w, &cs)) << w;
}

}  // namespace
