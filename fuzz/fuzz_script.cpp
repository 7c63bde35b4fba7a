// Script files and host bytes: the input up to its first 0xff 0xfe pair is
// the script file, the rest is what the host sends, a byte a millisecond.
// Checks: loading gives at most 100 lines of at most 81 characters, the
// run ends (Esc after 20000 lines, the clock runs to every deadline), its
// result is 0 or 1, INSTRING never holds more than 40 and is empty at the
// end, and the escapes never grow a text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "script/engine.h"
#include "script/escapes.h"

namespace {

class FuzzEnv : public ScriptEnv {
public:
    std::string file, rx;
    size_t rx_at = 0;
    uint64_t clock = 0;
    long lines = 0;
    ScriptInString* in = nullptr;

    bool read_file(const std::string& name, std::string* bytes, size_t max) override {
        if (name != "f.srp") return false;
        *bytes = file.substr(0, max);
        return true;
    }
    std::string fallback_file(const std::string&, int) override { return ""; }
    bool file_exists(const std::string& name) override { return name.size() % 2 == 0; }
    int rx_getc() override {
        if (rx_at >= rx.size() || rx_at > clock) return -1;
        return static_cast<uint8_t>(rx[rx_at++]);
    }
    void send(std::string_view) override {}
    void show_received(uint8_t) override {}
    uint64_t now_ms() override { return clock; }
    uint64_t ms_of_day() override { return clock % 86400000; }
    void wait(uint64_t deadline) override {
        // Bytes already due wake no wait; the next one to arrive does.
        const uint64_t next = rx_at < rx.size() && rx_at > clock ? rx_at : UINT64_MAX;
        clock = std::max(clock + 1, std::min(deadline, next));
    }
    ScriptKey poll_key() override { return ScriptKey::None; }
    void wait_key() override {}
    ScriptKey between_lines() override {
        if (in->len > ScriptInString::kMax) std::abort();
        return ++lines > 20000 ? ScriptKey::Esc : ScriptKey::None;
    }
    void show(std::string_view) override {}
    void linebuf_add(std::string_view) override {}
    void clear_screen() override {}
    void status(const char*) override {}
    void error(const std::string&) override {}
    bool local_echo() override { return true; }
    void set_local_echo(bool) override {}
    ScriptLineFormat line_format() override { return {}; }
    int set_line_format(const ScriptLineFormat&) override { return static_cast<int>(clock % 3); }
    int set_flow(ScriptFlow, bool) override { return static_cast<int>(clock % 4); }
    std::string account(AccountItem item) override { return static_cast<int>(item) % 2 ? "x" : ""; }
    int dial(const std::string& n) override { return n.size() % 2 == 0; }
    int transfer(ScriptXfer, XferProtocolId, const std::string& f) override { return f.size() % 2 == 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t cut = all.find("\xff\xfe");
    FuzzEnv env;
    env.file = std::string(all.substr(0, cut));
    env.rx = cut == std::string_view::npos ? "" : std::string(all.substr(cut + 2));
    ScriptInString in;
    env.in = &in;
    ScriptEngine e(env, in);
    if (!e.load("f.srp")) std::abort();
    if (e.line_count() > ScriptEngine::kMaxLines) std::abort();
    for (int i = 0; i < e.line_count(); ++i)
        if (e.line(i).size() > static_cast<size_t>(ScriptEngine::kLineMax)) std::abort();
    const int r = e.run();
    if ((r != 0 && r != 1) || in.len != 0) std::abort();
    std::string out;
    if (script_unescape(env.file, &out) && out.size() > env.file.size()) std::abort();
    return 0;
}
