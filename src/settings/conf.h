// korvex.conf: the settings the fixed setup record has no room for, as
// `key = value` lines beside kxsetup.dat. Keys are listed once, in the key
// table (conf_keys.cpp); one parser reads every line into typed values, a
// typed accessor per key reads them, and a change rewrites only its own
// line, keeping every other line, comment and unknown key as written.
//
// The manners of the file (docs/settings.md):
// - `key = value`, blanks around either dropped; a line whose first
//   non-blank character is `#` is a comment (a `#` later on a line is part
//   of the value); blank lines; LF or CR LF line ends; a UTF-8 byte-order
//   mark at the start is skipped.
// - Keys ignore letter case (`com1.CHARSET` is `COM1.charset`); per-port
//   keys are written `COMn.key`, n 1 to 4. Words of a choice or a yes/no
//   ignore case too; a text is kept as written.
// - A key given twice: the last line counts.
// - A line the program does not use (unknown key, bad value, no `=`) is
//   named in one notice at start and otherwise left alone; a bad value
//   leaves the key as it was (an earlier line, else the default).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/charset.h"
#include "settings/choice.h"
#include "settings/emulation.h"

// The kinds of value a key takes.
enum class ConfType : uint8_t {
    Bool,    // yes/no (also on/off, true/false, 1/0); written yes or no
    Int,     // a decimal number from min to max
    Choice,  // one of the words
    Text,    // any printable text up to max bytes (no control characters)
};

// The keys, in table order. A new key is a name here, a row in the table
// and its typed accessor below.
enum class ConfKey : uint8_t {
    ComCharset,    // COMn.charset: the host character set of port n
    ComModem,      // COMn.modem: a modem is on port n (modem strings go there)
    ComEmulation,  // COMn.emulation: the emulation port n starts in
    BackspaceDel,  // backspace_sends_del: Backspace sends DEL (127), not BS
    AsciiCtrlZ,    // ascii_send_ctrl_z: ASCII send ends with Ctrl-Z
    ComReconnect,  // COMn.reconnect: reopen port n's device when it comes back
    ComLinesAtOpen,  // COMn.lines_at_open: DTR and RTS when port n opens
    ComCharDelay,  // COMn.char_delay: ms after each character of a paced send
    ComLineDelay,  // COMn.line_delay: ms after each line of a paced send
    ComEchoWait,   // COMn.echo_wait: ms at most to wait for each line's echo
    ComEnter,      // COMn.enter: what Enter sends (cr, lf, crlf)
    ComRxLf,       // COMn.rx_lf: a received LF alone is shown as is or as CR LF
    ComRxCr,       // COMn.rx_cr: a received CR alone is shown as is or as CR LF
    CaptureTime,   // capture_time: each captured line begins with its time
    KermitPacketLength,  // kermit_packet_length: the longest Kermit packet taken and sent
    KermitWindow,        // kermit_window: the Kermit sliding window offered
    KermitStreaming,     // kermit_streaming: auto, on or off
    KermitPrefixing,     // kermit_prefixing: cautious or full
    ZmodemAutostart,  // zmodem_autostart: what a host's Zmodem start does in terminal mode
    Count
};
inline constexpr int kConfKeyCount = static_cast<int>(ConfKey::Count);
inline constexpr int kConfPorts = 4;  // COM1..COM4

// One key of the table.
struct ConfKeyDef {
    ConfKey id;             // its place in the table
    std::string_view name;  // after "COMn." for a per-port key
    ConfType type;
    bool per_port;
    std::string_view default_value;  // as it would be written
    int min = 0, max = 0;            // Int: the range; Text: max is the longest value
    std::span<const ChoiceWord> words = {};  // Choice
};

std::span<const ConfKeyDef> conf_keys();
const ConfKeyDef& conf_key(ConfKey k);

// A value (without the blanks around it) read as key d takes it.
struct ConfValueRead {
    bool ok = false;
    int number = 0;       // Bool (1 yes, 0 no), Int, Choice (the word's value)
    std::string text;     // Text
    std::string written;  // how the program writes it: yes/no, the number, a choice's first word
    std::string why;      // when not ok: "not yes or no", "not a number from 1 to 9", ...
};
ConfValueRead conf_read_value(const ConfKeyDef& d, std::string_view value);

// A line the program did not use, or why the file was not read (line 0).
struct ConfProblem {
    int line = 0;
    std::string text;  // "unknown key frob", "COM1.charset = xyz: not one of ..."
};

// The file in memory: its lines as read and the values they set.
class Conf {
public:
    Conf();  // no lines, every key at its default

    // Takes text as the whole file: every line is kept, every key line
    // read. Replaces what was there.
    void parse(std::string_view text);

    // port: 1..4 for a per-port key, ignored otherwise. A port out of range
    // reads the default and is never set.
    bool is_set(ConfKey k, int port = 0) const;     // a line of the file gave it
    int number(ConfKey k, int port = 0) const;      // Bool (0/1), Int and Choice
    const std::string& text(ConfKey k, int port = 0) const;  // Text

    // Changes one key to value (read as a line of the file would be): the
    // last line that names the key gets the new value in place of the old
    // (everything else on it kept), else a line is appended. "" when done,
    // else why not (the value's problem); nothing changes then.
    std::string set(ConfKey k, int port, std::string_view value);

    // The file as it would be written now: the lines as read, with the
    // changes made.
    std::string bytes() const;
    const std::vector<ConfProblem>& problems() const { return problems_; }

private:
    struct Value {
        int number = 0;
        std::string text;
        bool set = false;
        int line = -1;  // index of the last line naming the key, -1 none
    };
    // Where a key's value for a port is kept: 0 for a key of no port, -1
    // for a port out of range (which reads the default, and is never set).
    static int slot_index(ConfKey k, int port);
    const Value& slot(ConfKey k, int port) const;
    Value* slot(ConfKey k, int port);  // null for a port out of range
    void read_line(size_t index);

    std::vector<std::string> lines_;  // each with its line end as read
    std::array<std::array<Value, kConfPorts>, kConfKeyCount> values_{};  // [0] for other keys
    std::array<Value, kConfKeyCount> defaults_{};  // what a port out of range reads
    std::vector<ConfProblem> problems_;
};

// The file's name, its largest accepted size, and where it lives (the
// directory of kxsetup.dat).
inline constexpr const char* kConfName = "korvex.conf";
inline constexpr size_t kConfMaxBytes = 64 * 1024;
std::string conf_path();

// The bytes of the file at path, or why they were not read ("it is a FIFO,
// not a regular file", "it is larger than 64 KiB", the system's reason);
// "" when read or missing. Only a regular file of at most kConfMaxBytes is
// read: a directory, a FIFO or a device (also through a link) is never
// opened, and nothing blocks or reads past the limit.
std::string conf_read_file(const std::string& path, std::string* bytes);

// The program's file, in the settings context. conf_load reads it (start);
// a file that is missing gives the defaults and no notice.
void conf_load();
Conf& conf();
// Changes a key (see Conf::set) and writes the file at once through a
// temporary file renamed over it, owner-only (0600). The file is read again
// first, so lines edited since start are kept. "" when written; a bad value
// changes nothing and says why (as Conf::set); otherwise "korvex.conf was
// not written: ..." and the change holds for this session only. A file that
// cannot be read (not a regular file, too large) is not written over.
std::string conf_set(ConfKey k, int port, std::string_view value);
// The start-up notice, a line each: none when the file was read and every
// line used; else why it was not read, or how many lines were not used and
// which (at most kConfNoticeLines of them, then how many more). Text taken
// from the file is shown printable (other bytes as '?') and cut short.
inline constexpr int kConfNoticeLines = 10;
std::vector<std::string> conf_notice();

// The typed accessors, one per key.
// COMn.charset: the host character set of port n (default auto).
HostCharset conf_port_charset(int port);
// COMn.modem: the user says a modem is on port n (default no; the built-in
// modem has one whatever this says).
bool conf_port_modem(int port);
// COMn.emulation: the emulation port n starts in; false (default "setup")
// when the setup file's emulation holds.
bool conf_port_emulation(int port, Emulation* out);
// backspace_sends_del: the Backspace key sends DEL (127) instead of BS (8).
bool conf_backspace_del();
// ascii_send_ctrl_z: an ASCII send ends with Ctrl-Z (default yes; a Linux
// host's cat would take it for the suspend key).
bool conf_ascii_ctrl_z();
// COMn.reconnect: a device path of port n that goes away (a USB adapter
// unplugged) is opened again when it comes back (default yes).
bool conf_port_reconnect(int port);
// COMn.lines_at_open: what opening port n does to DTR and RTS: raise them
// (default), keep them as the device has them, or lower them.
enum class LinesAtOpen { Raise, Keep, Lower };
LinesAtOpen conf_port_lines_at_open(int port);
// COMn.enter: what the Enter key sends on port n: CR (default; Terminal
// Options' CR to CR/LF and the VT newline mode add LF as before), LF, or
// CR LF.
enum class EnterSends { Cr, Lf, CrLf };
EnterSends conf_port_enter(int port);
// COMn.rx_lf = crlf: a received LF without a CR before it is shown as CR
// LF; COMn.rx_cr = crlf: a received CR without an LF after it is shown as
// CR LF (both default no: as received).
bool conf_port_rx_lf_crlf(int port);
bool conf_port_rx_cr_crlf(int port);
// capture_time: each line a capture writes begins with the time it came:
// none (default), the date and time of day ("2027-01-04 12:00:01.234 "), or
// the time since the capture began ("0:00:01.234 ").
enum class CaptureTime { None, Clock, Elapsed };
CaptureTime conf_capture_time();
// kermit_packet_length: the longest Kermit packet taken and sent, 10 to
// 9024 (default 4096; above 94 long packets are offered).
int conf_kermit_packet_length();
// kermit_window: the sliding window offered, 1 (none) to 31 (default).
int conf_kermit_window();
// kermit_streaming: data with no ACK per packet: 0 off, 1 auto (on a line
// reliable end to end, the default), 2 on.
int conf_kermit_streaming();
// kermit_prefixing: cautious (default) leaves unprefixed the control
// characters an 8-bit line carries; full prefixes them all.
bool conf_kermit_cautious();
// zmodem_autostart: what a Zmodem start from the host (ZRQINIT) does in
// terminal mode: ask whether to receive (default), receive at once, or
// nothing (the bytes show as text).
enum class ZmodemAutostart : int8_t { Ask, Always, Never };
ZmodemAutostart conf_zmodem_autostart();
