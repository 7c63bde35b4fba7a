// The ANSI interpreter (emulation 0): the escape sequences of ANSI-style
// bulletin-board screens, drawn on the terminal screen it is given. Handed one
// received byte; after ESC it reads the rest of the sequence from its byte
// source itself. Nothing is ever sent back.
#pragma once

#include <cstdint>

#include "term/term_io.h"
#include "term/term_screen.h"

// Results of ansi_put and vt_put.
inline constexpr int kTermNotText = 0;
inline constexpr int kTermText = 1;      // shown as text: goes to capture
inline constexpr int kTermTimedOut = 2;  // the host stopped inside a sequence
// Whether the byte handed in goes to capture: only a result of kTermText
// (a time-out is not text).
inline constexpr bool term_is_text(int result) { return result == kTermText; }

class AnsiInterp {
public:
    AnsiInterp(TermScreen& screen, TermIo& io) : screen_(screen), io_(io) {}

    int put(uint8_t b);
    // The leading bytes of p[0..n) that put() shows as text (14 and above,
    // ESC excepted; without high_bytes only those below 0x80), shown at
    // once; returns how many.
    int text_run(const uint8_t* p, int n, bool high_bytes = true);
    // Next byte of a sequence: top bit cleared, NULs skipped, -1 on time-out.
    int next_byte();

    bool bold() const { return bold_; }

private:
    enum class SeqEnd { Done, NewEsc, TimedOut };
    int escape();
    SeqEnd control_sequence();
    void act(uint8_t final);
    void sgr();
    void sgr_colour(int code);

    static constexpr int kSlots = 5;       // parameters a sequence may carry
    static constexpr int kSlotDigits = 3;  // digits a parameter may have
    // An over-long sequence is read on to its final byte, but no further
    // than this, so a host streaming parameters cannot hold the reader.
    static constexpr int kMaxIgnored = 256;

    TermScreen& screen_;
    TermIo& io_;
    WaitingBytes waiting_;
    int sequence_left_ = -1;  // bytes the sequence being read may still take; -1: none
    int params_[kSlots] = {};
    int count_ = 1;
    bool bold_ = false;
    CursorPos saved_{1, 0};
};

// The program's interpreter (the current context's), on term_screen() and
// over term_program_io().
int ansi_put(uint8_t b);
int ansi_next_byte();
AnsiInterp& ansi_program();
