// korvex.conf on hostile text. Checks: every byte of the file is kept as
// read; every problem and notice line is printable ASCII of bounded length;
// a change sets its key, touches no other key, and reads back the same;
// a refused change leaves the bytes alone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/context.h"
#include "settings/conf.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_conf: %s\n", what);
    std::abort();
}

void check_printable(const std::string& s) {
    if (s.size() > 200) fail("a problem text too long");
    for (unsigned char c : s)
        if (c < 0x20 || c >= 0x7F) fail("a problem text not printable");
}

// Every key and port's value, as a comparable string.
std::string values(const Conf& c) {
    std::string out;
    for (const ConfKeyDef& d : conf_keys()) {
        for (int port = 1; port <= kConfPorts; ++port) {
            out += c.is_set(d.id, port) ? 's' : '-';
            out += std::to_string(c.number(d.id, port)) + ":" + c.text(d.id, port) + ";";
        }
    }
    return out;
}

constexpr const char* kValues[] = {"auto", "UTF8", " latin-1 ", "cp437", "", "klingon", "utf-8\n"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ScopedContext<app::Context> context;  // nothing survives from one input to the next
    if (size < 1) return 0;
    const int port = data[0] % 6;  // 0 and 5 are no port
    const char* value = kValues[(data[0] / 6) % std::size(kValues)];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    Conf& c = conf();
    c.parse(text);
    if (c.bytes() != text) fail("the bytes as read are not kept");
    for (const ConfProblem& p : c.problems()) {
        if (p.line < 1) fail("a problem without its line");
        check_printable(p.text);
    }
    for (const std::string& line : conf_notice()) check_printable(line);

    const std::string before = values(c);
    Conf other = c;
    const std::string why = c.set(ConfKey::ComCharset, port, value);
    if (!why.empty()) {
        check_printable(why);
        if (c.bytes() != text || values(c) != before) fail("a refused change changed something");
        return 0;
    }
    if (port < 1 || port > kConfPorts) fail("a port out of range was set");
    Conf again;
    again.parse(c.bytes());
    if (values(again) != values(c)) fail("the changed file reads back otherwise");
    // The other ports are as they were.
    for (int p = 1; p <= kConfPorts; ++p) {
        if (p == port) continue;
        if (again.is_set(ConfKey::ComCharset, p) != other.is_set(ConfKey::ComCharset, p) ||
            again.number(ConfKey::ComCharset, p) != other.number(ConfKey::ComCharset, p))
            fail("a change moved another port");
    }
    if (again.problems().size() > other.problems().size()) fail("a change made a problem");
    return 0;
}
