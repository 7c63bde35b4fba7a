// The keys of korvex.conf, one row each, and their typed accessors.
// docs/settings.md lists them for the user: a new row goes there too.
#include <iterator>

#include "settings/conf.h"

namespace {

// A port's emulation: "setup" leaves the setup file's.
constexpr int kEmulationSetup = -1;
constexpr ChoiceWord kPortEmulationWords[] = {
    {"setup", kEmulationSetup},
    {"ansi", stored_emulation(Emulation::Ansi)},
    {"tty", stored_emulation(Emulation::Tty)},
    {"vt100", stored_emulation(Emulation::Vt100)},
    {"vt52", stored_emulation(Emulation::Vt52)},
    {"vt102", stored_emulation(Emulation::Vt102)},
};

constexpr ChoiceWord kZmodemAutostartWords[] = {
    {"ask", static_cast<int>(ZmodemAutostart::Ask)},
    {"always", static_cast<int>(ZmodemAutostart::Always)},
    {"never", static_cast<int>(ZmodemAutostart::Never)},
};

// clang-format off
constexpr ConfKeyDef kKeys[] = {
    // id                   name                   type              per port default  min max words
    {ConfKey::ComCharset,   "charset",             ConfType::Choice, true,    "auto",  0,  0,  kHostCharsetWords},
    {ConfKey::ComModem,     "modem",               ConfType::Bool,   true,    "no"},
    {ConfKey::ComEmulation, "emulation",           ConfType::Choice, true,    "setup", 0,  0,  kPortEmulationWords},
    {ConfKey::BackspaceDel, "backspace_sends_del", ConfType::Bool,   false,   "no"},
    {ConfKey::AsciiCtrlZ,   "ascii_send_ctrl_z",   ConfType::Bool,   false,   "yes"},
    {ConfKey::ZmodemAutostart, "zmodem_autostart", ConfType::Choice, false,   "ask",   0,  0,  kZmodemAutostartWords},
};
// clang-format on

static_assert(std::size(kKeys) == kConfKeyCount, "a row for every key");

constexpr bool rows_in_key_order() {
    for (size_t i = 0; i < std::size(kKeys); ++i)
        if (static_cast<size_t>(kKeys[i].id) != i) return false;
    return true;
}
static_assert(rows_in_key_order(), "the rows in the order of ConfKey");

}  // namespace

std::span<const ConfKeyDef> conf_keys() { return kKeys; }

HostCharset conf_port_charset(int port) {
    return static_cast<HostCharset>(conf().number(ConfKey::ComCharset, port));
}

bool conf_port_modem(int port) { return conf().number(ConfKey::ComModem, port) != 0; }

bool conf_port_emulation(int port, Emulation* out) {
    const int v = conf().number(ConfKey::ComEmulation, port);
    if (v == kEmulationSetup) return false;
    *out = emulation_of(v);
    return true;
}

bool conf_backspace_del() { return conf().number(ConfKey::BackspaceDel) != 0; }

bool conf_ascii_ctrl_z() { return conf().number(ConfKey::AsciiCtrlZ) != 0; }

ZmodemAutostart conf_zmodem_autostart() {
    return static_cast<ZmodemAutostart>(conf().number(ConfKey::ZmodemAutostart));
}
