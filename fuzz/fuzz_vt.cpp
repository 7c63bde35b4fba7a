// The VT interpreter on hostile input. The first two bytes choose the
// settings (and the emulation: VT100, VT52, VT102 or Xterm); the rest is
// what the host sends, fed as the receive pass does (the interpreter pulls
// a sequence's bytes from the same stream; in Xterm bytes from 0x80 up come
// as the cells a UTF-8 host's characters become). Checks:
// nothing written outside the terminal area's rows (row 0 kept), the
// cursor always inside the terminal area, and no reply but the listed ones.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/context.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "term/term_screen.h"
#include "term/vt.h"

namespace {

constexpr platform::Cell kSentinel{'M', 0x70};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_vt: %s\n", what);
    std::abort();
}

bool is_cursor_report(const char* r) {
    int row = 0, col = 0;
    char tail = 0;
    if (std::sscanf(r, "\033[%d;%d%c", &row, &col, &tail) != 3 || tail != 'R') return false;
    const std::string again = "\033[" + std::to_string(row) + ";" + std::to_string(col) + "R";
    return again == r && row >= 1 && row <= 24 && col >= 1 && col <= 80;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ScopedContext<app::Context> context;  // nothing survives from one input to the next
    if (size < 2) return 0;
    platform::clock_use_virtual();
    platform::Screen s;
    s.cells[0].fill(kSentinel);
    TermScreen screen(s);
    screen.set_monochrome(data[0] & 0x10);
    screen.init();
    screen.set_cursor(1, 0);

    size_t pos = 2;
    const char* answerback = "ab";
    TermIo io;
    io.next_byte = [&]() -> int { return pos < size ? data[pos++] : -1; };
    io.reply = [&](const char* r) {
        static const char* listed[] = {"\033[0n",  "\033[?6c",  "\033[?1;0c", "\033[?10n",
                                       "\033[?11n", "\033/Z",    "\033[?1;2c", "\033[>0;100;0c"};
        for (const char* l : listed)
            if (std::strcmp(r, l) == 0) return;
        if (std::strcmp(r, answerback) == 0 || is_cursor_report(r)) return;
        std::fprintf(stderr, "reply:");
        for (const char* q = r; *q; ++q) std::fprintf(stderr, " %02x", static_cast<unsigned char>(*q));
        std::fprintf(stderr, "\n");
        fail("a reply that is not listed");
    };
    uint8_t printer = data[1] & 0x80 ? 0x08 : 0x90;
    io.print = [&](int, uint8_t) { return printer; };
    io.printer_status = [&](int) { return printer; };

    VtSettings st;
    st.mode = data[0] & 1 ? 2 : 1;
    st.newline = data[0] & 4 ? 1 : 2;
    st.wraparound = data[0] & 8 ? 2 : 1;
    st.underline_color = data[1] & 7;
    st.tab_count = 3;
    st.tab_stops[0] = 9;
    st.tab_stops[1] = data[1] & 0x7F;
    st.tab_stops[2] = 70;
    VtInterp vt(screen, io);
    const bool xterm = (data[0] & 0x20) != 0;
    vt.set_xterm(xterm);
    vt.reset(0, data[0] & 2, st, answerback);

    while (pos < size) {
        const uint8_t b = data[pos++];
        const int result = xterm && b >= 0x80 ? vt.put_cell(b) : vt.put(b);
        if (result < 0 || result > 2) fail("result out of range");
        const CursorPos p = screen.cursor();
        const RowSpan area = screen.area();
        if (p.row < area.first || p.row > area.last || p.col < 0 || p.col > 79)
            fail("cursor left the terminal area");
        if (vt.tab_count() > VtInterp::kMaxTabs) fail("too many tab stops");
    }
    for (const auto& cell : s.cells[0])
        if (!(cell == kSentinel)) fail("row 0 was written");
    for (int row = 25; row < platform::kMaxRows; ++row)
        for (const auto& cell : s.cells[row])
            if (!(cell == platform::Cell{})) fail("a row below the screen was written");
    // A key sends its sequence through the same sink: no check there.
    io.reply = [](const char*) {};
    vt.key(data[1], data[0]);
    vt.mouse(data[1] % 4, static_cast<VtInterp::MouseAction>(data[0] % 3), data[1] % 30, data[0] % 90);
    return 0;
}
