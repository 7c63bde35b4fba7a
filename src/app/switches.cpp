/*
 * Turns the command line into one Switches value in a single pass from left to right, trying each
 * argument against the options in turn. Line settings, whether they follow an @ in a port's spec
 * or come with --line, go through parse_line_arg, which has parse_int read the rate. A problem
 * does not stop the pass: its text goes into error, so the caller has to look there before relying
 * on the other fields.
 */
#include "app/switches.h"

#include <cctype>
#include <cstring>

#include "settings/charset.h"

const char* const kUsage =
    "usage: korvex [/m] [/t] [/s] [--comN=SPEC[@LINE]] [--line LINE] [--charset=WORD]\n"
    "              [--emulation=NAME] [--script FILE [--exit]] [--headless]\n"
    "              [--send PROTOCOL FILE... | --receive PROTOCOL [DIR]]\n"
    "              [--mirror PATH] [--log FILE [--log-sent]] [--help] [--version]\n"
    "  /m  start in host mode      /t  start in chat mode\n"
    "  /s  skip the about box\n"
    "  --comN=SPEC  COM1..COM4: a device path (/dev/ttyUSB0, a pty),\n"
    "               tcp:HOST:PORT, telnet:HOST:PORT, modem, or exec:COMMAND\n"
    "               (a local program on a pty: --com1='exec:bash -l')\n"
    "  LINE         BAUD[,DPS], as 115200,8N1 or 2400,7E1: the line settings for\n"
    "               this run (--comN=...@LINE when COMN is the live port)\n"
    "  --charset=WORD  every port's host character set: auto, cp437, utf-8, latin-1\n"
    "  --emulation=NAME  the emulation for this run: ansi, tty, vt100, vt52, vt102";

namespace {

constexpr int kRates[] = {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Six digits are enough for 115200 and cannot overflow an int. An empty string, a sign or a blank
// fails, and *out is written only on success.
bool parse_int(std::string_view s, int* out) {
    if (s.empty() || s.size() > 6) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

}  // namespace

std::optional<LineArg> parse_line_arg(std::string_view text) {
    LineArg a;
    size_t comma = text.find(',');
    int baud = 0;
    // Without a comma the position is npos, and substr then yields the whole text as the rate.
    if (!parse_int(text.substr(0, comma), &baud)) return std::nullopt;
    bool known = false;
    for (int r : kRates) known = known || r == baud;
    if (!known) return std::nullopt;
    // Each accepted rate is a multiple of 100, so nothing is lost: 115200 becomes 1152.
    a.baud_code = baud / 100;
    if (comma == std::string_view::npos) return a;
    std::string_view f = text.substr(comma + 1);
    if (f.size() != 3) return std::nullopt;
    char parity = static_cast<char>(std::toupper(static_cast<unsigned char>(f[1])));
    // strchr also matches the NUL that ends "NEO", so a NUL parity character needs its own test.
    if ((f[0] != '7' && f[0] != '8') || std::strchr("NEO", parity) == nullptr || parity == 0 ||
        (f[2] != '1' && f[2] != '2'))
        return std::nullopt;
    a.data_bits = f[0] - '0';
    a.parity = parity;
    a.stop_bits = f[2] - '0';
    // 8E1 gets through the character tests above and is refused here, while 7E1 passes.
    if (a.data_bits == 8 && a.parity != 'N') return std::nullopt;
    return a;
}

Switches parse_switches(int argc, const char* const* argv) {
    Switches s;
    auto fail = [&](const std::string& why) {
        // Only the first problem is kept; later ones do not overwrite it.
        if (s.error.empty()) s.error = why;
    };
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "/m") == 0) {
            // Of /m and /t the one given first wins, so both flags are never set together.
            if (!s.start_chat) s.start_host = true;
        } else if (std::strcmp(a, "/t") == 0) {
            if (!s.start_host) s.start_chat = true;
        } else if (std::strcmp(a, "/s") == 0) {
            s.show_about = false;
        } else if (std::strncmp(a, "--com", 5) == 0 && a[5] >= '1' && a[5] <= '4' && a[6] == '=') {
            size_t port = static_cast<size_t>(a[5] - '1');
            std::string spec = a + 7;
            // The last @ is the one tried: exec:ssh me@host@9600 gives the command exec:ssh
            // me@host at 9600, while exec:ssh me@host stays whole because "host" is no line
            // setting.
            size_t at = spec.rfind('@');
            // A command may hold an @ of its own (exec:ssh me@host).
            const bool command_at = spec.rfind("exec:", 0) == 0 && at != std::string::npos &&
                                    !parse_line_arg(std::string_view(spec).substr(at + 1));
            if (at != std::string::npos && !command_at) {
                s.com_line[port] = parse_line_arg(std::string_view(spec).substr(at + 1));
                if (!s.com_line[port]) fail(std::string("bad line settings in ") + a);
                spec.resize(at);
            }
            s.com_spec[port] = spec;
        } else if (std::strcmp(a, "--line") == 0 || std::strncmp(a, "--line=", 7) == 0) {
            // For a bare --line, a[6] is the terminating NUL, so the test stays in bounds. The
            // next argument is then consumed as the value; if there is none, the empty string
            // fails to parse and sets error.
            const char* value = a[6] == '=' ? a + 7 : (i + 1 < argc ? argv[++i] : "");
            s.line = parse_line_arg(value);
            if (!s.line) fail(std::string("bad line settings for --line: '") + value + "'");
        } else if (std::strncmp(a, "--charset=", 10) == 0) {
            s.charset = a + 10;
            HostCharset cs;
            if (!host_charset_parse(s.charset, &cs)) fail(std::string("unknown character set in ") + a);
        } else if (std::strncmp(a, "--emulation=", 12) == 0) {
            Emulation e;
            if (emulation_parse(a + 12, &e)) s.emulation = e;
            else fail(std::string("unknown emulation in ") + a);
        } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            s.help = true;
        } else if (std::strcmp(a, "--version") == 0) {
            s.version = true;
        } else if (std::string why; parse_auto_switch(argc, argv, &i, &s.automation, &why)) {
            // This has to come before the dash test below, which would report these options as
            // unknown. An option can be recognised and still leave a problem in why.
            if (!why.empty()) fail(why);
        } else if (a[0] == '-') {
            fail(std::string("unknown option ") + a);
        }
    }
    return s;
}
