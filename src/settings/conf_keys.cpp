// The keys of korvex.conf, one row each, and their typed accessors.
// docs/settings.md lists them for the user: a new row goes there too.
#include <iterator>

#include "settings/conf.h"

namespace {

// A port's emulation: "setup" leaves the setup file's.
constexpr int kEmulationSetup = -1;
// The numbers are what conf_port_emulation gets back. The one for "setup" must differ from
// whatever stored_emulation gives for the others, or that emulation would be taken for "setup".
constexpr ChoiceWord kPortEmulationWords[] = {
    {"setup", kEmulationSetup},
    {"ansi", stored_emulation(Emulation::Ansi)},
    {"tty", stored_emulation(Emulation::Tty)},
    {"vt100", stored_emulation(Emulation::Vt100)},
    {"vt52", stored_emulation(Emulation::Vt52)},
    {"vt102", stored_emulation(Emulation::Vt102)},
    {"xterm", stored_emulation(Emulation::Xterm)},
};

// Each word carries its enumerator's number, and conf_port_lines_at_open casts it back, so the
// enum may be reordered without touching this list.
constexpr ChoiceWord kLinesAtOpenWords[] = {
    {"raise", static_cast<int>(LinesAtOpen::Raise)},
    {"keep", static_cast<int>(LinesAtOpen::Keep)},
    {"lower", static_cast<int>(LinesAtOpen::Lower)},
};

constexpr ChoiceWord kEnterWords[] = {
    {"cr", static_cast<int>(EnterSends::Cr)},
    {"lf", static_cast<int>(EnterSends::Lf)},
    {"crlf", static_cast<int>(EnterSends::CrLf)},
};
// In this list and the next, 0 means shown as received and 1 means CR LF; the accessors test only
// for nonzero.
constexpr ChoiceWord kRxLfWords[] = {{"lf", 0}, {"crlf", 1}};
constexpr ChoiceWord kRxCrWords[] = {{"cr", 0}, {"crlf", 1}};
constexpr ChoiceWord kCaptureTimeWords[] = {
    {"none", static_cast<int>(CaptureTime::None)},
    {"clock", static_cast<int>(CaptureTime::Clock)},
    {"elapsed", static_cast<int>(CaptureTime::Elapsed)},
};
// These numbers go out unchanged through conf_kermit_streaming, so changing one changes what its
// callers see. The order here sets the message for a bad value: "not off, auto or on".
constexpr ChoiceWord kKermitStreamingWords[] = {{"off", 0}, {"auto", 1}, {"on", 2}};
// Cautious is the 1 because conf_kermit_cautious returns true for nonzero; swapping the numbers
// would turn the setting round.
constexpr ChoiceWord kKermitPrefixingWords[] = {{"cautious", 1}, {"full", 0}};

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
    {ConfKey::ComReconnect, "reconnect",           ConfType::Bool,   true,    "yes"},
    {ConfKey::ComLinesAtOpen, "lines_at_open",     ConfType::Choice, true,    "raise", 0,  0,  kLinesAtOpenWords},
    {ConfKey::ComCharDelay, "char_delay",          ConfType::Int,    true,    "0",     0,  10000},
    {ConfKey::ComLineDelay, "line_delay",          ConfType::Int,    true,    "0",     0,  60000},
    {ConfKey::ComEchoWait,  "echo_wait",           ConfType::Int,    true,    "0",     0,  60000},
    {ConfKey::ComEnter,     "enter",               ConfType::Choice, true,    "cr",    0,  0,  kEnterWords},
    {ConfKey::ComRxLf,      "rx_lf",               ConfType::Choice, true,    "lf",    0,  0,  kRxLfWords},
    {ConfKey::ComRxCr,      "rx_cr",               ConfType::Choice, true,    "cr",    0,  0,  kRxCrWords},
    {ConfKey::CaptureTime,  "capture_time",        ConfType::Choice, false,   "none",  0,  0,  kCaptureTimeWords},
    {ConfKey::KermitPacketLength, "kermit_packet_length", ConfType::Int, false, "4096", 10, 9024},
    {ConfKey::KermitWindow, "kermit_window",       ConfType::Int,    false,   "31",    1,  31},
    {ConfKey::KermitStreaming, "kermit_streaming", ConfType::Choice, false,   "auto",  0,  0,  kKermitStreamingWords},
    {ConfKey::KermitPrefixing, "kermit_prefixing", ConfType::Choice, false,   "cautious", 0, 0, kKermitPrefixingWords},
    {ConfKey::ZmodemAutostart, "zmodem_autostart", ConfType::Choice, false,   "ask",   0,  0,  kZmodemAutostartWords},
};
// clang-format on

static_assert(std::size(kKeys) == kConfKeyCount, "a row for every key");

// The count check alone would let two swapped rows through. conf_key and the value slots both go
// by the id as an index, so a row out of place would read one key by another's type and range;
// here it stops the build.
constexpr bool rows_in_key_order() {
    for (size_t i = 0; i < std::size(kKeys); ++i)
        if (static_cast<size_t>(kKeys[i].id) != i) return false;
    return true;
}
static_assert(rows_in_key_order(), "the rows in the order of ConfKey");

}  // namespace

// The table is constexpr and lasts as long as the program, so references and views into it stay
// valid, and a Conf may be built before main starts.
std::span<const ConfKeyDef> conf_keys() { return kKeys; }

// The cast takes the number of the matched word in kHostCharsetWords as it is. A port outside 1 to
// 4 gets the number of "auto", the default.
HostCharset conf_port_charset(int port) {
    return static_cast<HostCharset>(conf().number(ConfKey::ComCharset, port));
}

// Read from the settings at each call, so a change made by conf_set shows at the next one.
bool conf_port_modem(int port) { return conf().number(ConfKey::ComModem, port) != 0; }

// out is written only when the result is true; on false the caller's value stays as it was.
bool conf_port_emulation(int port, Emulation* out) {
    const int v = conf().number(ConfKey::ComEmulation, port);
    if (v == kEmulationSetup) return false;
    *out = emulation_of(v);
    return true;
}

// No port is passed: the key has a single slot, and the port is ignored for it.
bool conf_backspace_del() { return conf().number(ConfKey::BackspaceDel) != 0; }

bool conf_ascii_ctrl_z() { return conf().number(ConfKey::AsciiCtrlZ) != 0; }

// The default is yes, so a port out of range answers true here, whereas conf_port_modem answers
// false for one.
bool conf_port_reconnect(int port) { return conf().number(ConfKey::ComReconnect, port) != 0; }

// The number can only come from a word of the list, since other values are refused on reading, so
// the cast meets no unknown enumerator.
LinesAtOpen conf_port_lines_at_open(int port) {
    return static_cast<LinesAtOpen>(conf().number(ConfKey::ComLinesAtOpen, port));
}

EnterSends conf_port_enter(int port) { return static_cast<EnterSends>(conf().number(ConfKey::ComEnter, port)); }

// False for "lf", the default, and true for "crlf".
bool conf_port_rx_lf_crlf(int port) { return conf().number(ConfKey::ComRxLf, port) != 0; }

bool conf_port_rx_cr_crlf(int port) { return conf().number(ConfKey::ComRxCr, port) != 0; }

CaptureTime conf_capture_time() { return static_cast<CaptureTime>(conf().number(ConfKey::CaptureTime)); }

// Within 10 to 9024 with no check here: "kermit_packet_length = 9025" is refused on reading, which
// leaves an earlier good line's value or 4096.
int conf_kermit_packet_length() { return conf().number(ConfKey::KermitPacketLength); }

// From 1 to 31 by the same check on reading, so a caller does not meet 0.
int conf_kermit_window() { return conf().number(ConfKey::KermitWindow); }

int conf_kermit_streaming() { return conf().number(ConfKey::KermitStreaming); }

bool conf_kermit_cautious() { return conf().number(ConfKey::KermitPrefixing) != 0; }
// Without a usable line in the file this is Ask, from the table's default "ask".
ZmodemAutostart conf_zmodem_autostart() {
    return static_cast<ZmodemAutostart>(conf().number(ConfKey::ZmodemAutostart));
}
