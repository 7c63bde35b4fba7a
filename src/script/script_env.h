// What the script interpreter is given: the line, the clock and its waits,
// the keyboard, the terminal screen, the script files, the live settings,
// the dialer and the transfers. The interpreter calls nothing else, so a
// test runs it against a scripted host on its own clock; the program's
// environment (program_env.h) is the serial port, the terminal and the
// dialogs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "xfer/protocols.h"

// The account items OUT and DIAL name.
enum class AccountItem {
    Compunet, GenieNet, Telenet, Tymnet, CisAccount, CisPassword, DjPassword, GenieUser, GeniePassword
};

// The character format and speed of the live line.
struct ScriptLineFormat {
    int baud_code = 96;  // the rate / 100
    int data_bits = 8;
    char parity = 'N';
    int stop_bits = 1;
};

enum class ScriptKey { None, Esc, Other };
enum class ScriptFlow { XonXoff, RtsCts };
enum class ScriptXfer { Send, Receive };

class ScriptEnv {
public:
    virtual ~ScriptEnv() = default;

    // Files. At most `max` bytes of the file; false when it cannot be read.
    virtual bool read_file(const std::string& name, std::string* bytes, size_t max) = 0;
    // Where a script that is not where its name says is looked for next,
    // in order (the program's home directory, the installed data): the
    // names to try, "" once there are no more places.
    virtual std::string fallback_file(const std::string& name, int place) = 0;
    virtual bool file_exists(const std::string& name) = 0;

    // The line. rx_getc: the next received byte, -1 when none waits.
    virtual int rx_getc() = 0;
    virtual void send(std::string_view bytes) = 0;
    // A received byte shown through the live emulation (and captured
    // when the emulation takes it as text).
    virtual void show_received(uint8_t b) = 0;

    // The clock. wait returns when a byte arrives, a key is pressed or the
    // monotonic deadline (ms) passes; it may return early.
    virtual uint64_t now_ms() = 0;
    virtual uint64_t ms_of_day() = 0;
    virtual void wait(uint64_t deadline_ms) = 0;

    // The keyboard: a waiting key read (None when there is none); wait_key
    // waits for any key and reads it.
    virtual ScriptKey poll_key() = 0;
    virtual void wait_key() = 0;
    // Between lines: a waiting key read, as poll_key, and a chance to keep
    // the screen up to date while a script runs without waiting. An
    // environment may look at the keyboard only every so many lines.
    virtual ScriptKey between_lines() { return poll_key(); }

    // The terminal screen and the line buffer.
    virtual void show(std::string_view text) = 0;
    virtual void linebuf_add(std::string_view text) = 0;
    virtual void clear_screen() = 0;
    virtual void status(const char* text) = 0;
    // An error box that waits for Ok.
    virtual void error(const std::string& text) = 0;

    // Live settings. The setters give com_open's result of the reopen.
    virtual bool local_echo() = 0;
    virtual void set_local_echo(bool on) = 0;
    virtual ScriptLineFormat line_format() = 0;
    virtual int set_line_format(const ScriptLineFormat& f) = 0;
    virtual int set_flow(ScriptFlow which, bool on) = 0;
    virtual std::string account(AccountItem item) = 0;

    // 1 connected, 0 failed or cancelled.
    virtual int dial(const std::string& number) = 0;
    // 1 done, 0 failed or cancelled. `file`: the file to send, or the file
    // or directory to receive into ("" the current directory).
    virtual int transfer(ScriptXfer direction, XferProtocolId protocol, const std::string& file) = 0;
};
