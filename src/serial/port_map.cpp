/*
 * Turns port settings into devices. com_configure_ports merges the command line with the entries
 * ports_cfg_parse finds and stores a spec and a character set for each of the four ports;
 * make_device picks the device type from a spec's leading word. Character sets and the terminal
 * type live in the shared context, the latter under its own mutex. An unrecognized word still
 * yields a device, one whose open fails, so the caller learns of it through open_error.
 */
#include "serial/port_map.h"

#include "serial/context.h"

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <mutex>
#include <optional>

#include "platform/files.h"
#include "serial/exec_device.h"
#include "serial/memory_line.h"
#include "serial/modem_device.h"
#include "serial/net_device.h"
#include "serial/tty_device.h"

namespace serial {
namespace {


std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Only s is lowered, so prefix must be given in lower case; an upper-case letter in it would never
// match.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// "COM1" .. "COM4" (any case) to 1..4, else 0.
int com_key_port(std::string_view key) {
    if (key.size() == 4 && starts_with_nocase(key, "com") && key[3] >= '1' && key[3] <= '4')
        return key[3] - '0';
    return 0;
}

// A spec that names no device this program has: every open fails and says
// which word was not understood.
class UnknownDevice : public Device {
public:
    UnknownDevice(const std::string& spec, std::string word)
        : error_(spec + ": unknown port spec word \"" + word + "\"") {}
    int open(const LineParams&) override { return 2; }
    std::string open_error() const override { return error_; }
    LineKind kind() const override { return LineKind::serial; }
    void close() override {}
    bool threaded() const override { return false; }
    int write(const uint8_t*, int n) override { return n; }
    void set_dtr(bool) override {}
    void set_rts(bool) override {}
    void set_break(bool) override {}
    bool dcd() override { return false; }
    bool cts() override { return false; }

private:
    std::string error_;
};

}  // namespace

// Splits at the first '=', so a value may hold more of them: "com2 = exec:env A=1 sh" gives key
// "COM2" and value "exec:env A=1 sh". Lines without '=' or with an empty key are skipped. Repeated
// keys are all kept, in file order.
std::vector<CfgEntry> ports_cfg_parse(std::string_view text) {
    std::vector<CfgEntry> out;
    int line_no = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        // Counted before any line is skipped, so CfgEntry::line matches the file even after
        // comments and blanks.
        ++line_no;
        line = trim(line);
        if (line.empty() || line.front() == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = trim(line.substr(0, eq));
        if (key.empty()) continue;
        CfgEntry e;
        e.key = std::string(key);
        // Any fourth character will do for LPT, while COM needs 1 to 4. "com2.charset" is longer
        // and keeps its case.
        if (com_key_port(key) != 0 || (key.size() == 4 && starts_with_nocase(key, "lpt")))
            for (auto& c : e.key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        e.value = std::string(trim(line.substr(eq + 1)));
        e.line = line_no;
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<CfgEntry> ports_cfg_load(const std::string& dir) {
    auto path = platform::find_nocase(dir, "kxports.cfg");
    if (!path) return {};
    const std::optional<std::string> text = platform::read_regular_file(*path, kPortsCfgMaxBytes);
    return text ? ports_cfg_parse(*text) : std::vector<CfgEntry>{};
}

std::vector<CfgEntry> com_configure_ports(const std::array<std::string, 4>& cmdline,
                                          const std::string& help_dir) {
    std::array<std::string, 4> specs;
    auto entries = ports_cfg_load(help_dir);
    for (const auto& e : entries) {
        int port = com_key_port(e.key);
        // A later line for the same port replaces an earlier one; an empty value leaves what was
        // there.
        if (port != 0 && !e.value.empty()) specs[static_cast<size_t>(port - 1)] = e.value;
    }
    for (size_t i = 0; i < 4; ++i) {
        if (!cmdline[i].empty()) specs[i] = cmdline[i];
        com_set_port_spec(static_cast<int>(i) + 1, specs[i]);
        // Reset here so that a charset from an earlier call does not outlive its line in the file;
        // the loop that applies the charset lines must therefore come after this one.
        com_set_port_charset(static_cast<int>(i) + 1, HostCharset::Auto);
    }
    for (const auto& e : entries) {
        const std::string_view key = e.key;
        HostCharset cs;
        // The length 12 is 4 for "COMn" plus 8 for ".charset". The parse stands last, so cs is
        // read only once it has succeeded.
        if (key.size() == 12 && starts_with_nocase(key.substr(4), ".charset") &&
            com_key_port(key.substr(0, 4)) != 0 && host_charset_parse(e.value, &cs))
            com_set_port_charset(com_key_port(key.substr(0, 4)), cs);
    }
    return entries;
}

bool serial_device_present(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    // The kernel makes ttyS0..3 whether or not a UART answers there; its
    // serial core says "0" (unknown) for a port without one.
    std::string name = path.substr(path.rfind('/') + 1);
    std::ifstream type("/sys/class/tty/" + name + "/type");
    int t = -1;
    if (type >> t) return t != 0;
    return true;
}

std::string default_port_spec(int port) {
    std::string path = "/dev/ttyS" + std::to_string(port - 1);
    // A device_present function set in the context answers instead of the real system. COM3, for
    // one, asks about /dev/ttyS2.
    const auto& present = context().device_present;
    bool there = present ? present(path) : serial_device_present(path);
    return there ? path : "modem";
}

std::string terminal_type() {
    Context& c = context();
    std::lock_guard lock(c.terminal_type_mu);
    // The copy is made before the lock is released, so com_set_terminal_type cannot change the
    // string while it is being read.
    return c.terminal_type;
}

std::unique_ptr<Device> make_device(const std::string& spec, int port) {
    if (spec == "memory") return make_memory_device(port);
    // "modem" must be the whole spec or be followed by a colon; "modems" falls through to the
    // unknown word. The lambda reads help_dir when it is called, not now.
    if ((spec.size() == 5 && starts_with_nocase(spec, "modem")) || starts_with_nocase(spec, "modem:"))
        return make_modem_device(spec, [] { return context().dirs.help_dir; });
    if (starts_with_nocase(spec, "tcp:")) return make_tcp_device(spec.substr(4));
    if (starts_with_nocase(spec, "telnet:")) return make_telnet_device(spec.substr(7));
    // The prefixes must be tested before the slash: "exec:/bin/sh" has one too and would otherwise
    // be opened as a tty path.
    if (starts_with_nocase(spec, "exec:"))
        return make_exec_device(spec.substr(5), [] { return context().dirs.start_dir; });
    // Anything else is a path (it has a slash somewhere); a bare word, or
    // one before a colon, names a kind of line we do not have.
    if (spec.find('/') == std::string::npos)
        return std::make_unique<UnknownDevice>(spec, spec.substr(0, spec.find(':')));
    return make_tty_device(spec);
}

}  // namespace serial

void com_set_port_charset(int port, HostCharset cs) {
    if (port >= 1 && port <= 4) serial::context().charsets[static_cast<size_t>(port - 1)] = cs;
}

HostCharset com_port_charset(int port) {
    return port >= 1 && port <= 4 ? serial::context().charsets[static_cast<size_t>(port - 1)]
                                  : HostCharset::Auto;
}

void com_set_terminal_type(const std::string& name) {
    serial::Context& c = serial::context();
    std::lock_guard lock(c.terminal_type_mu);
    c.terminal_type = name;
}
