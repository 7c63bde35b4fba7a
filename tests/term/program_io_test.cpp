// The interpreters as the program runs them: bytes from the receive ring of
// the in-memory line, replies on the line, time-outs on the virtual clock.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/idle.h"
#include "platform/printer.h"
#include "rig/tempdir.h"
#include "rig/rig.h"
#include "serial/com.h"
#include "serial/memory_line.h"
#include "serial/port_map.h"
#include "term/ansi.h"
#include "term/scr.h"
#include "term/term_io.h"
#include "term/vt.h"
#include "term_fixture.h"

namespace {

using termtest::Pos;

class ProgramIo : public ::testing::Test {
protected:
    // Order matters: fresh_screen drops the idle hook, so the far end's hook goes in after it. The
    // port is closed before its spec changes, and the interpreter is reset once the line is open.
    void SetUp() override {
        termtest::fresh_screen(term_screen());
        com_close();
        com_set_port_spec(1, "memory");
        far().reset();
        far().install_idle_hook();
        ASSERT_EQ(com_open(1, 'N', 1, 8, 96, 0, 0, 3, 0), 0);
        VtSettings s;
        vt_reset(1, 0, s, "");
    }
    // The idle hook is process-wide; left in place, idling in a later test would still run this
    // far end.
    void TearDown() override {
        com_close();
        platform::set_idle_hook(nullptr);
    }
    serial::MemoryFar& far() { return serial::memory_far(1); }

    // The main loop's receive pass, until the far end has nothing left to do.
    std::vector<int> receive(int (*put)(uint8_t)) {
        std::vector<int> results;
        int waits = 0;
        for (;;) {
            // One result stands for one put, not one byte: put may pull the rest of its sequence
            // itself, so this loop sees just the bytes left for it.
            for (int b; (b = term_rx_getc()) >= 0;) results.push_back(put(static_cast<uint8_t>(b)));
            if (far().pending_actions() == 0) break;
            // An action that keeps scheduling others would hang the test; after 1000 waits it
            // fails instead.
            if (++waits > 1000) {
                ADD_FAILURE() << "the far end never finished";
                break;
            }
            platform::idle_until(platform::millis() + 10000);
        }
        return results;
    }
};

TEST_F(ProgramIo, SplitAtEveryByteDrawsTheSame) {
    // With the region top at row 3 and origin mode on, ESC [ 2;5 H lands on screen row 4 but is
    // reported as 2;5. In VT52 syntax Y%* means row 37 - 32 = 5 and column 42 - 32 = 10, counted
    // from 0. ESC < returns to ANSI so that the last ESC [ c is answered.
    const std::string stream =
        "\x1b[2;3Hab\x1b[1;4m\x1b(0lqk\x1b(B\x1b[3;20r\x1b[?6h\x1b[2;5H\x1b[6n\x1b" "7\r\n"
        "\x1b" "8c\x1b[0m\x1b[5;1H\x1b[?2l\x1bY%*Z\x1b<\x1b[c";
    far().send(stream);
    receive(vt_put);
    const auto want_rows = rig::rows(1, 24);
    const Pos want_cursor = term_screen().cursor();
    const uint8_t want_attr = term_screen().attr();
    EXPECT_EQ(far().take_sent(), "\x1b[2;5R\x1b[?1;0c");
    // Cuts run from 1 to size - 1, so neither part is empty. The second part comes 1000 ms later,
    // a pause that put has to wait out instead of giving up.
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        termtest::fresh_screen(term_screen());  // (drops the idle hook)
        far().install_idle_hook();
        vt_reset(1, 0, VtSettings{}, "");
        far().send(stream.substr(0, cut));
        far().after(1000, [this, rest = stream.substr(cut)] { far().send(rest); });
        auto results = receive(vt_put);
        for (int r : results) EXPECT_NE(r, kTermTimedOut);
        EXPECT_EQ(rig::rows(1, 24), want_rows);
        EXPECT_EQ(term_screen().cursor(), want_cursor);
        EXPECT_EQ(term_screen().attr(), want_attr);
        EXPECT_EQ(far().take_sent(), "\x1b[2;5R\x1b[?1;0c");
    }
}

TEST_F(ProgramIo, AHostThatStopsCostsOneTimeOut) {
    far().send("\x1b[5;");
    far().after(10000, [this] { far().send("5HX"); });
    const uint64_t start = platform::millis();
    // The put that began with ESC waits, gives up and drops its sequence, so the late 5HX is drawn
    // as plain text from row 1, column 0.
    auto results = receive(vt_put);
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.front(), kTermTimedOut);
    EXPECT_EQ(platform::millis() - start, 10000u) << "the host's whole pause";
    EXPECT_EQ(rig::row_text(1, 0, 3), "5HX");

    far().send("\x1b[");
    far().after(10000, [this] { far().send("Y"); });
    results = receive(ansi_put);
    EXPECT_EQ(results.front(), kTermTimedOut);
}

TEST_F(ProgramIo, NulsInsideASequenceAreSkippedAndTopBitsCleared) {
    // Explicit lengths keep the embedded NULs, where a C string would stop at the first. Without
    // its top bit 0x80 is a NUL and is skipped too, leaving 3;7, and 0xDB is 0x5B, the [ that
    // opens a sequence.
    far().send(std::string("\x1b[\0\0" "3;\x80" "7H", 9));
    receive(ansi_put);
    EXPECT_EQ(term_screen().cursor(), (Pos{3, 6}));
    far().send(std::string("\x1b\xdb" "\0" "5;5H", 8));
    receive(vt_put);
    EXPECT_EQ(term_screen().cursor(), (Pos{5, 4}));
}

TEST_F(ProgramIo, RepliesAndKeysGoOnTheLine) {
    vt_reset(1, 1, VtSettings{}, "id");
    far().send("\x1b[c\x05");
    receive(vt_put);
    EXPECT_EQ(vt_key(72), 0);
    EXPECT_EQ(far().take_sent(), "\x1b[?6cid\x1b[A");
}

TEST_F(ProgramIo, PrinterControllerWritesThePrinterPort) {
    rig::TempDir dir;
    platform::printer_set_directory(dir.path());
    platform::printer_set_destination(1, "out.prn");
    vt_reset(1, 1, VtSettings{}, "");
    far().send("\x1b[5iHello\r\n\x1b[4iseen");
    receive(vt_put);
    platform::printer_close_all();
    EXPECT_EQ(dir.read("out.prn"), "Hello\r\n");
    EXPECT_EQ(rig::row_text(2, 0, 4), "seen");  // controls still act on the screen
    platform::printer_set_destination(1, "");
}

}  // namespace

// Bytes a file transfer hands back come after what the block still holds
// and before what waits in the ring.
TEST_F(ProgramIo, BytesPutBackComeBetweenTheBlockAndTheRing) {
    // Reading one byte takes the rest of abcd out of the ring as a block, so Z, arriving later,
    // waits in the ring alone.
    far().send("abcd");
    platform::idle_until(platform::millis() + 100);
    ASSERT_EQ(term_rx_getc(), 'a');
    far().send("Z");
    platform::idle_until(platform::millis() + 100);
    const uint8_t back[] = {'X', 'Y'};
    term_rx_put_back(back, 2);
    std::string got;
    for (int b; (b = term_rx_getc()) >= 0;) got += static_cast<char>(b);
    EXPECT_EQ(got, "bcdXYZ");
}
