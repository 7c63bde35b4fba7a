// The Xterm emulation beside libvterm: the same bytes go to both, and the
// 24 rows of 80 cells and the cursor are compared cell by cell (libvterm's
// characters as the CP437 cells a UTF-8 host's characters become: the
// replacement cell where code page 437 has none).
#pragma once

#include "rig/vterm_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/cp437.h"
#include "term/char_width.h"
#include "term/host_charset.h"
#include "term/vt.h"
#include "term_fixture.h"

namespace termtest {

class XtermBeside : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void start() {
        fresh_screen(screen);
        VtSettings s;
        s.wraparound = 1;
        vt = std::make_unique<VtInterp>(screen, host.io);
        vt->set_xterm(true);
        vt->reset(1, 0, s, "");
        ref = std::make_unique<rig::VtermScreen>(24, 80);
    }
    void both(const std::string& bytes) {
        host.send(*vt, bytes);
        ref->feed(bytes);
    }
    // Bytes from a UTF-8 host as the receive pass hands them over: each
    // through the decoder, a decoded character as a cell with the columns
    // the host counts for it (the interpreter reads the rest of a sequence
    // itself); libvterm reads them as they are.
    void both_utf8(const std::string& bytes) {
        ref->feed(bytes);
        host.queue(bytes);
        Utf8Decoder d;
        while (!host.pending.empty()) {
            const int b = host.pending.front();
            host.pending.pop_front();
            const Decoded u = host_decode(d, HostCharset::Utf8, static_cast<uint8_t>(b));
            for (int i = 0; i < u.count; ++i) {
                const char32_t c = i == u.count - 1 ? d.completed() : 0;
                if (u.unit[i].cell) vt->put_cell(u.unit[i].value, c ? char_width(c) : 1);
                else vt->put(u.unit[i].value);
            }
        }
    }
    // The cell a character libvterm shows becomes here.
    static uint8_t cell_of(uint32_t t) {
        if (t == 0 || t == 0xFFFFFFFF) return ' ';
        if (t < 0x80) return static_cast<uint8_t>(t);
        const int c = platform::unicode_to_cp437(static_cast<char32_t>(t));
        return c >= 0 ? static_cast<uint8_t>(c) : kReplacementCell;
    }
    // The rows that differ, as "row N: ours | libvterm"; "" when none do.
    std::string differences() const {
        std::string out;
        for (int r = 0; r < 24; ++r) {
            std::u32string ours, theirs;
            for (int c = 0; c < 80; ++c) {
                ours += platform::cp437_to_unicode(screen.cells().at(r + 1, c).ch);
                theirs += platform::cp437_to_unicode(cell_of(ref->ch(r, c)));
            }
            if (ours != theirs) out += "row " + std::to_string(r) + ": " + narrow(ours) + " | " + narrow(theirs) + "\n";
        }
        const CursorPos p = screen.cursor();
        const VTermPos q = ref->cursor();
        if (p.row - 1 != q.row || p.col != q.col)
            out += "cursor " + std::to_string(p.row - 1) + "," + std::to_string(p.col) + " | " +
                   std::to_string(q.row) + "," + std::to_string(q.col) + "\n";
        return out;
    }
    static std::string narrow(const std::u32string& s) {
        std::string o;
        for (char32_t c : s) o += c < 0x80 ? static_cast<char>(c) : '?';
        while (!o.empty() && o.back() == ' ') o.pop_back();
        return o;
    }

    TermScreen screen{platform::screen()};
    Host host;
    std::unique_ptr<VtInterp> vt;  // made afresh by start()
    std::unique_ptr<rig::VtermScreen> ref;
};

}  // namespace termtest
