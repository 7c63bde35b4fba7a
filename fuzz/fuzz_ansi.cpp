// The ANSI interpreter on hostile input. The first byte chooses a
// monochrome or colour screen; the rest is what the host sends, fed as the
// receive pass does. Checks: nothing written outside the terminal area's
// rows (row 0 kept), the cursor always inside the terminal area, and
// nothing ever sent back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/context.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "term/ansi.h"
#include "term/term_screen.h"

namespace {

constexpr platform::Cell kSentinel{'M', 0x70};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_ansi: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ScopedContext<app::Context> context;  // nothing survives from one input to the next
    if (size < 1) return 0;
    platform::clock_use_virtual();
    platform::Screen s;
    s.cells[0].fill(kSentinel);
    TermScreen screen(s);
    screen.set_monochrome(data[0] & 1);
    screen.init();
    screen.set_cursor(1, 0);

    size_t pos = 1;
    TermIo io;
    io.next_byte = [&]() -> int { return pos < size ? data[pos++] : -1; };
    io.reply = [](const char*) { fail("the ANSI interpreter replied"); };
    io.print = [](int, uint8_t) -> uint8_t { fail("the ANSI interpreter printed"); };
    AnsiInterp ansi(screen, io);

    while (pos < size) {
        const int result = ansi.put(data[pos++]);
        if (result < 0 || result > 2) fail("result out of range");
        const CursorPos p = screen.cursor();
        if (p.row < 1 || p.row > 24 || p.col < 0 || p.col > 79)
            fail("cursor left the terminal area");
    }
    for (const auto& cell : s.cells[0])
        if (!(cell == kSentinel)) fail("row 0 was written");
    for (int row = 25; row < platform::kMaxRows; ++row)
        for (const auto& cell : s.cells[row])
            if (!(cell == platform::Cell{})) fail("a row below the screen was written");
    return 0;
}
