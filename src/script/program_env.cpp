#include "script/program_env.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "dial/dial.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/idle.h"
#include "serial/com.h"
#include "settings/dirs.h"
#include "settings/setup.h"
#include "settings/views.h"
#include "script/account.h"
#include "script/context.h"
#include "term/capture.h"
#include "term/linebuf.h"
#include "term/scr.h"
#include "term/term_io.h"
#include "ui/msg.h"
#include "ui/row0.h"
#include "xfer/protocols.h"

namespace {

// Lines run between looks at the keyboard while a script runs without
// waiting (a look is a system call on a real terminal).
constexpr unsigned kLinesPerLook = 64;
constexpr uint64_t kPresentMs = 16;

bool is_regular(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The name as given, else its directory's entry of that name in any
// letter case.
std::string existing(const std::string& name) {
    if (is_regular(name)) return name;
    const size_t slash = name.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : name.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.empty()) return "";
    if (auto found = platform::find_nocase(dir, base))
        if (is_regular(*found)) return *found;
    return "";
}

int reopen_live() {
    const LineView v = line_view();
    const int rc = com_reopen(v, v.xon_xoff, v.tx_timeout);
    row0_line_settings();
    return rc;
}

}  // namespace

bool ProgramScriptEnv::read_file(const std::string& name, std::string* bytes, size_t max) {
    const std::string path = existing(name);
    if (path.empty()) return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes->assign(max, 0);
    const size_t n = std::fread(bytes->data(), 1, max, f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    bytes->resize(n);
    return !failed;
}

// The program's home for scripts (the script directory, which starts as
// the help directory), then the installed data; the file's own name there.
std::string ProgramScriptEnv::fallback_file(const std::string& name, int place) {
    const size_t slash = name.rfind('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.empty()) return "";
    for (; place < 2; ++place) {
        const Dirs& d = dirs();
        const std::string dir = place == 0 ? (d.script_dir.empty() ? d.help_dir : d.script_dir)
                                           : platform::drive_dir('B');
        if (!dir.empty()) return path_join(dir, base);
    }
    return "";
}

namespace {

std::string from_files_dir(const std::string& name) {
    const std::string& dir = script::context().files_dir;
    if (dir.empty() || name.empty() || name[0] == '/') return name;
    return path_join(dir, name);
}

}  // namespace

bool ProgramScriptEnv::file_exists(const std::string& name) { return is_regular(from_files_dir(name)); }

int ProgramScriptEnv::rx_getc() { return term_rx_getc(); }

void ProgramScriptEnv::send(std::string_view bytes) {
    if (!bytes.empty()) com_write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

void ProgramScriptEnv::show_received(uint8_t b) {
    if (void (*hook)(uint8_t) = script::context().hooks.show_received) {
        hook(b);
        return;
    }
    lb_addc(b);
    scr_putc(b);
    if (cap_is_on()) cap_putc(b);
}

uint64_t ProgramScriptEnv::now_ms() { return platform::millis(); }
uint64_t ProgramScriptEnv::ms_of_day() { return platform::millis_of_day(); }

// Keys already queued do not end the wait (IN INSTRING leaves them for the
// look between lines); a new key, a received byte or the deadline do.
void ProgramScriptEnv::wait(uint64_t deadline_ms) { platform::idle_until_input(deadline_ms); }

ScriptKey ProgramScriptEnv::poll_key() {
    platform::Console& con = platform::console();
    if (!con.key_waiting()) return ScriptKey::None;
    return con.read_key().scan == platform::scan::Esc ? ScriptKey::Esc : ScriptKey::Other;
}

void ProgramScriptEnv::wait_key() { platform::console().read_key(); }

ScriptKey ProgramScriptEnv::between_lines() {
    if (steps_++ % kLinesPerLook != 0) return ScriptKey::None;
    // A script that never waits still shows what it writes.
    if (!platform::clock_is_virtual()) {
        const uint64_t now = platform::real_millis();
        if (now - last_present_ >= kPresentMs) {
            last_present_ = now;
            platform::idle_until(0);
        }
    }
    return poll_key();
}

void ProgramScriptEnv::show(std::string_view text) {
    if (void (*hook)(std::string_view) = script::context().hooks.show_text) {
        hook(text);
        return;
    }
    platform::Console& con = platform::console();
    con.mouse_hide();
    for (char c : text) scr_putc(static_cast<uint8_t>(c));
    con.mouse_show();
}

void ProgramScriptEnv::linebuf_add(std::string_view text) {
    for (char c : text) lb_addc(static_cast<uint8_t>(c));
}

void ProgramScriptEnv::clear_screen() {
    if (void (*hook)() = script::context().hooks.clear_screen) {
        hook();
        return;
    }
    TermScreen& t = term_screen();
    t.set_area(1, 24);
    t.clear_area();
    scr_set_cursor(1, 0);
}

void ProgramScriptEnv::status(const char* text) { status_message(text); }
void ProgramScriptEnv::error(const std::string& text) {
    if (void (*hook)(const std::string&) = script::context().hooks.error_text) {
        hook(text);
        return;
    }
    msg_error(text.c_str());
}

bool ProgramScriptEnv::local_echo() { return term_switch(TermSwitch::LocalEcho); }
void ProgramScriptEnv::set_local_echo(bool on) { set_term_switch(TermSwitch::LocalEcho, on); }

ScriptLineFormat ProgramScriptEnv::line_format() {
    const LineView v = line_view();
    return {v.baud_code, v.data_bits, v.parity, v.stop_bits};
}

int ProgramScriptEnv::set_line_format(const ScriptLineFormat& f) {
    set_line_speed(f.baud_code);
    ::set_line_format(f.parity, f.data_bits, f.stop_bits);
    return reopen_live();
}

int ProgramScriptEnv::set_flow(ScriptFlow which, bool on) {
    setup_block& l = live();
    if (which == ScriptFlow::XonXoff) {
        l.xon_xoff = on ? 1 : 0;
        set_term_switch(TermSwitch::XonXoff, on);
    } else {
        l.rts_cts = on ? 1 : 0;
        set_term_switch(TermSwitch::RtsCts, on);
    }
    return reopen_live();
}

std::string ProgramScriptEnv::account(AccountItem item) { return live_account(item); }

int ProgramScriptEnv::dial(const std::string& number) { return dial_number(number.c_str()); }

int ProgramScriptEnv::transfer(ScriptXfer direction, XferProtocolId protocol, const std::string& given) {
    const std::string file = from_files_dir(given);
    const XferProtocol& p = xfer_protocol(protocol);
    const bool send = direction == ScriptXfer::Send;
    // A single file either way, a file to send in a batch, a directory to
    // receive a batch into (the work directory when the script names none).
    XferRequest r;
    if (p.batch == XferBatch::Single || (send && p.batch == XferBatch::Batch))
        r = XferRequest::file(file);
    else
        r = XferRequest::directory(file.empty() || p.batch == XferBatch::HostDriven ? dirs().work_dir : file);
    // The script reports how it ended; no Done box.
    const XferResult result = send ? xfer_send(p, r.quiet()) : xfer_receive(p, r.quiet());
    return result == XferResult::Complete ? 1 : 0;
}
