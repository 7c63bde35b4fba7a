// vttest on the far end of a pty, drawn by our VT interpreter: vttest's
// output is the host's bytes, our replies go back to it, and the test types
// on its keyboard.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/screen.h"
#include "rig/pty_peer.h"
#include "term/term_screen.h"
#include "term/vt.h"

class VttestPeer {
public:
    // Starts vttest for a 24x80 screen; emulation VT100 (vt102 = 0) or VT102.
    explicit VttestPeer(int vt102);
    ~VttestPeer();
    VttestPeer(const VttestPeer&) = delete;
    VttestPeer& operator=(const VttestPeer&) = delete;

    bool started() const { return pid_ > 0; }
    // Interprets what vttest sends until it has been quiet for quiet_ms.
    void settle(int quiet_ms = 400);
    // Types keys, then settles; with `until`, goes on settling (for at most
    // a few seconds) until that text is on the screen, so a slow machine
    // does not cut a screen short.
    void type(const std::string& keys, int quiet_ms = 400, const std::string& until = "");
    bool on_screen(const std::string& text) const;
    // Presses a PC key: vt_key sends the terminal's sequence to vttest.
    void press(uint8_t scan, int quiet_ms = 400, const std::string& until = "");
    // The terminal area as text, rows 1..24.
    std::vector<std::string> rows() const;
    std::string row(int r) const;  // screen row 1..24
    std::string dump() const;       // all rows, for failure messages
    const std::string& replies() const { return replies_; }
    // Everything vttest sent since the last take_raw().
    std::string take_raw() { return std::move(raw_); }
    VtInterp& vt() { return vt_; }
    TermScreen& screen() { return screen_; }

private:
    int next_byte();
    rig::PtyPeer pty_;
    pid_t pid_ = -1;
    TermIo io_;
    TermScreen screen_{platform::screen()};
    VtInterp vt_{screen_, io_};
    std::string pending_;
    size_t at_ = 0;
    int timeout_ms_ = 400;
    std::string replies_;
    std::string raw_;
};
