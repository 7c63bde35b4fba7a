// The program's environment for the script interpreter: the serial port
// and the terminal's receive path, the tick clock and the one idle wait,
// the console's keys, the terminal screen and line buffer, the message
// boxes, the live settings, the dialer and the transfer entry points.
#pragma once

#include "script/script_env.h"

class ProgramScriptEnv : public ScriptEnv {
public:
    bool read_file(const std::string& name, std::string* bytes, size_t max) override;
    std::string fallback_file(const std::string& name, int place) override;
    bool file_exists(const std::string& name) override;
    int rx_getc() override;
    void send(std::string_view bytes) override;
    void show_received(uint8_t b) override;
    uint64_t now_ms() override;
    uint64_t ms_of_day() override;
    void wait(uint64_t deadline_ms) override;
    ScriptKey poll_key() override;
    void wait_key() override;
    ScriptKey between_lines() override;
    void show(std::string_view text) override;
    void linebuf_add(std::string_view text) override;
    void clear_screen() override;
    void status(const char* text) override;
    void error(const std::string& text) override;
    bool local_echo() override;
    void set_local_echo(bool on) override;
    ScriptLineFormat line_format() override;
    int set_line_format(const ScriptLineFormat& f) override;
    int set_flow(ScriptFlow which, bool on) override;
    std::string account(AccountItem item) override;
    int dial(const std::string& number) override;
    int transfer(ScriptXfer direction, XferProtocolId protocol, const std::string& file) override;

private:
    unsigned steps_ = 0;
    uint64_t last_present_ = 0;
};
