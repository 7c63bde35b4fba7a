// The receive pass on hostile input: plain text by runs must leave what
// taking every byte on its own leaves. The first byte chooses the
// emulation and the host character set; the rest arrives on an in-memory
// line, once drained by main_receive_pass and once byte by byte through
// main_receive_byte. Checks: the same cells, cursor, line buffer and last
// byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/context.h"
#include "app/main_loop.h"
#include "app/ports.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "serial/com.h"
#include "serial/memory_line.h"
#include "serial/port_map.h"
#include "settings/conf.h"
#include "settings/setup.h"
#include "term/context.h"
#include "term/linebuf.h"
#include "term/scr.h"
#include "term/term_io.h"
#include "term/vt.h"

namespace {

constexpr int kEmulations[] = {0, 1, 2, 3, 4, 5, 6};
constexpr HostCharset kCharsets[] = {HostCharset::Cp437, HostCharset::Utf8, HostCharset::Latin1};
constexpr size_t kMaxBytes = 4000;  // below the ring's size: nothing is dropped

std::string outcome(int emulation, HostCharset charset, std::string_view bytes, bool runs) {
    platform::ScopedContext<app::Context> context;  // nothing survives from one run to the next
    platform::clock_use_virtual();
    platform::set_console(platform::make_headless_console());
    setup_defaults();
    // A Zmodem start takes the rest of what waits for the transfer (the
    // receive pass only; the byte path has no transfers to start): off here.
    conf().set(ConfKey::ZmodemAutostart, 0, "never");
    live().emulation = static_cast<int16_t>(emulation);
    live().vt102 = emulation == 4 ? 1 : 0;
    com_set_port_spec(1, "memory");
    com_set_port_charset(1, charset);
    serial::memory_far(1).reset();
    open_live_port();
    scr_init();
    vt_reset_live();
    serial::memory_far(1).send(bytes);
    if (runs) {
        while (main_receive_pass()) {
        }
    } else {
        for (int next; (next = term_rx_getc()) >= 0;) main_receive_byte(static_cast<uint8_t>(next));
    }
    std::string out;
    const platform::Screen& s = platform::screen();
    for (int row = 0; row < s.rows; ++row)
        for (const platform::Cell& cell : s.cells[row]) {
            out.push_back(static_cast<char>(cell.ch));
            out.push_back(static_cast<char>(cell.attr));
        }
    out += "|" + std::to_string(term_screen().cursor().row) + "," + std::to_string(term_screen().cursor().col);
    for (int v = 0; v < lb_capacity; ++v) out += std::string("|") + lb_line_text(v, nullptr);
    out += "|" + std::to_string(term::context().last_rx);
    com_close();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxBytes + 1) return 0;
    const int emulation = kEmulations[data[0] % 7];
    const HostCharset charset = kCharsets[(data[0] / 7) % 3];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (outcome(emulation, charset, bytes, true) != outcome(emulation, charset, bytes, false)) {
        std::fprintf(stderr, "fuzz_receive_runs: runs and single bytes differ (emulation %d)\n", emulation);
        std::abort();
    }
    return 0;
}
