// Each port's host character set comes from --charset=, else korvex.conf,
// else kxports.cfg, else auto.
#include <gtest/gtest.h>

#include "app/ports.h"
#include "rig/tempdir.h"
#include "serial/port_map.h"
#include "settings/conf.h"
#include "settings/dirs.h"

namespace {

TEST(PortCharset, KorvexConfWinsOverKxportsCfgAndTheSwitchOverBoth) {
    rig::TempDir dir;
    // Set before conf_load, which takes no path of its own.
    dirs().help_dir = dir.path();
    dir.write("kxports.cfg", "COM1.charset=latin-1\nCOM2.charset=latin-1\nCOM3.charset=latin-1\n");
    // COM2 is left out here and COM4 is left out of kxports.cfg, so each file is also tried alone.
    dir.write(kConfName, "COM1.charset = utf-8\nCOM3.charset = klingon\nCOM4.charset = cp437\n");
    struct Case {
        const char* charset_switch;
        HostCharset want[4];
    } cases[] = {
        // A bad value in korvex.conf leaves kxports.cfg's.
        {"", {HostCharset::Utf8, HostCharset::Latin1, HostCharset::Latin1, HostCharset::Cp437}},
        {"AUTO", {HostCharset::Auto, HostCharset::Auto, HostCharset::Auto, HostCharset::Auto}},
    };
    // With no switch, COM1 has utf-8 over latin-1, COM2 and COM3 fall back to latin-1, and COM4
    // has cp437. AUTO then overrides all four, even where a file names a set.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset_switch);
        Switches sw;
        sw.charset = c.charset_switch;
        // Loaded again for each case, ahead of configure_ports, which settles the sets.
        conf_load();
        configure_ports(sw, dir.path());
        for (int port = 1; port <= 4; ++port)
            EXPECT_EQ(com_port_charset(port), c.want[port - 1]) << port;
    }
}

}  // namespace
