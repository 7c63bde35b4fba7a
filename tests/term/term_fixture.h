// A scripted host for the interpreters: the bytes it sends (with time-outs
// where a sequence is cut), the replies recorded, a printer that records or
// fails.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "rig/rig.h"
#include "term/term_screen.h"
#include "term/term_io.h"

namespace termtest {

inline constexpr int kTimeout = -1;

struct Host {
    std::deque<int> pending;  // bytes still to arrive; kTimeout = the host pauses
    std::string replies;
    std::string printed;
    uint8_t printer_state = 0x90;  // selected, not busy
    std::vector<int> results;      // what each put returned
    TermIo io;

    Host() {
        io.next_byte = [this]() -> int {
            if (pending.empty()) return kTimeout;
            int c = pending.front();
            pending.pop_front();
            return c;
        };
        io.reply = [this](const char* t) { replies += t; };
        io.print = [this](int, uint8_t b) -> uint8_t {
            if (!(printer_state & kPrnFailed)) printed.push_back(static_cast<char>(b));
            return printer_state;
        };
        io.printer_status = [this](int) -> uint8_t { return printer_state; };
    }

    void queue(const std::string& bytes) {
        for (char c : bytes) pending.push_back(static_cast<uint8_t>(c));
    }
    void pause() { pending.push_back(kTimeout); }

    // The main loop's receive pass: every byte that arrives goes to put; a
    // pause between sequences is nothing.
    template <class Interp>
    void run(Interp& interp) {
        while (!pending.empty()) {
            int b = pending.front();
            pending.pop_front();
            if (b == kTimeout) continue;
            results.push_back(interp.put(static_cast<uint8_t>(b)));
        }
    }
    template <class Interp>
    void send(Interp& interp, const std::string& bytes) {
        queue(bytes);
        run(interp);
    }
};

// The cell screen blanked, then the terminal screen on it set up afresh:
// colour, terminal area 1..24, attribute 7, cursor at row 1 column 0.
inline void fresh_screen(TermScreen& screen) {
    rig::reset();
    screen.set_monochrome(false);
    screen.init();
    screen.set_cursor(1, 0);
}

using Pos = CursorPos;

// A readable escape: ESC as "^[", other controls as ^X.
inline std::string show(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == 27) out += "^[";
        else if (c < 32) out += "^" + std::string(1, static_cast<char>(c + 64));
        else if (c >= 127) out += "\\x" + std::to_string(c);
        else out.push_back(static_cast<char>(c));
    }
    return out;
}

}  // namespace termtest
