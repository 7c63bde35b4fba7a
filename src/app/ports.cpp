/*
 * Tells the serial and printer layers what each port is, opens the live port, sends its modem
 * string and builds the text of the port list. configure_ports goes from the weakest source to the
 * strongest, because each later setter call replaces what an earlier one set. It reads conf(), so
 * korvex.conf has to be loaded before it runs, and the live port has to be open before
 * send_init_string writes to it.
 */
#include "app/ports.h"

#include <cstring>
#include <string>

#include "settings/conf.h"
#include "settings/setup.h"
#include "platform/printer.h"
#include "serial/com.h"
#include "serial/port_map.h"

void configure_ports(const Switches& sw, const std::string& help_dir) {
    platform::printer_set_directory(help_dir);
    // The entries that come back are searched for printers only: LPT2 sets printer index 1. The
    // length test comes first so that key[3] exists when it is read.
    for (const serial::CfgEntry& e : serial::com_configure_ports(sw.com_spec, help_dir)) {
        if (e.key.size() == 4 && e.key.compare(0, 3, "LPT") == 0 && e.key[3] >= '1' &&
            e.key[3] <= '3')
            platform::printer_set_destination(e.key[3] - '1', e.value);
    }
    // korvex.conf's COMn.charset wins over kxports.cfg's (the program
    // writes the first, never the second); --charset= over both, for
    // every port.
    for (int port = 1; port <= kConfPorts; ++port)
        if (conf().is_set(ConfKey::ComCharset, port))
            com_set_port_charset(port, conf_port_charset(port));
    // Unlike the character set, the modem mark is set for every port without asking whether
    // korvex.conf names it.
    for (int port = 1; port <= kConfPorts; ++port) com_set_port_modem(port, conf_port_modem(port));
    // Whatever is neither Keep nor Lower becomes Raise.
    for (int port = 1; port <= kConfPorts; ++port)
        com_set_port_open_lines(port, conf_port_lines_at_open(port) == LinesAtOpen::Keep    ? serial::OpenLines::Keep
                                      : conf_port_lines_at_open(port) == LinesAtOpen::Lower ? serial::OpenLines::Lower
                                                                                            : serial::OpenLines::Raise);
    // cs is used only after a successful parse; without --charset= the ports keep the sets given
    // above.
    HostCharset cs;
    if (!sw.charset.empty() && host_charset_parse(sw.charset, &cs))
        for (int port = 1; port <= 4; ++port) com_set_port_charset(port, cs);
}

std::string port_list_text(const serial::DeviceRoots& roots) {
    std::string t = "Serial devices:\n";
    for (const serial::SerialDeviceInfo& d : serial::serial_devices(roots))
        t += "  " + serial::serial_device_text(d) + "\n";
    t += "  modem  the built-in Hayes modem (AT commands; dials telnet hosts)\n";
    t += "COM ports:\n";
    for (int port = 1; port <= 4; ++port) {
        const std::string spec = com_port_spec(port);
        t += "  COM" + std::to_string(port) + "  ";
        // A spec that begins with a slash is a device path and is looked up for its details;
        // others are printed as they stand.
        t += !spec.empty() && spec[0] == '/' ? serial::serial_device_text(serial::serial_device_info(spec, roots)) : spec;
        t += "\n";
    }
    return t;
}

// The settings are read at the time of the call, so command line changes must be in live() first,
// as korvex_main does with apply_line_arg. It takes 0 as opened.
int open_live_port() {
    LineView l = line_view();
    return com_reopen(l, l.xon_xoff, l.tx_timeout);
}

// The length is bounded by the field, so a string that fills init_string with no NUL at its end is
// still read only to the field's end.
void send_init_string() {
    const setup_block& l = live();
    if (!l.init_string[0] || !com_port_has_modem()) return;
    // One write of the string and its CR: the line's transmitter paces it,
    // and nothing waits before it (the screen is ready at once).
    std::string s(l.init_string, strnlen(l.init_string, sizeof l.init_string));
    s += '\r';
    com_write(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size()));
}
