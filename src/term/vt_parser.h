// The VT sequence reader: the syntax of what follows ESC, in ANSI (VT100)
// syntax or in VT52 syntax, turned into events. It pulls the bytes of the
// sequence from a byte source and knows nothing of what a sequence means.
// States follow the DEC parser diagram: escape, escape intermediate,
// csi entry/param, csi ignore; VT52 is a mode of the same reader.
#pragma once

#include <cstdint>
#include <functional>

struct CsiParams {
    static constexpr int kMax = 5;        // parameters a DEC sequence may carry
    static constexpr int kMaxDigits = 3;  // digits of one parameter there
    static constexpr int kStore = 32;     // entries kept, sub-parameters included
    static constexpr int kMaxValue = 65535;  // a longer number reads as this (xterm)
    // Entries 0..count-1; the rest is not read (and not cleared: a
    // sequence is read often).
    int value[kStore];
    int count = 1;  // entries given; "ESC [ m" has one, 0
    uint32_t sub = 0;           // bit i: entry i is a sub-parameter (after ":")
    bool private_flag = false;  // "?" seen
    uint8_t marker = 0;         // ">", "=" or "<" before the parameters (xterm)
    uint8_t intermediate = 0;   // " ", "!", "$" ... before the final (xterm)
    int operator[](int i) const { return i < count ? value[i] : 0; }
    bool is_sub(int i) const { return i < count && ((sub >> i) & 1u) != 0; }
    CsiParams() { value[0] = 0; }
};

// What a sequence may carry. The DEC terminals read five parameters of three
// digits (more ends the sequence without action) and no markers or
// intermediates; xterm reads up to kStore entries, longer numbers as
// kMaxValue, and passes its markers and one intermediate on.
struct CsiLimits {
    int params = CsiParams::kMax;
    bool xterm = false;
};
inline constexpr CsiLimits kDecLimits{};
inline constexpr CsiLimits kXtermLimits{CsiParams::kStore, true};

// A colour of SGR 38 or 48 in either form: "38;5;n", "38;2;r;g;b" or the
// same joined by ":" (where "38:2::r:g:b" also carries a colour space).
struct SgrColour {
    enum Kind : uint8_t { None, Indexed, Direct } kind = None;
    int index = 0;        // Indexed: 0..255
    int r = 0, g = 0, b = 0;  // Direct: 0..255 each
};
// The colour whose 38 or 48 is entry i of p; *next is set to the entry after
// everything it takes. Indexes and levels past 255 are read as 255.
SgrColour sgr_colour_at(const CsiParams& p, int i, int* next);
// The entry after entry i and the sub-parameters joined to it.
inline int sgr_skip_subs(const CsiParams& p, int i) {
    ++i;
    while (p.is_sub(i)) ++i;
    return i;
}

class VtEvents {
public:
    virtual ~VtEvents() = default;
    // A control character inside a sequence (the sequence continues). CAN,
    // SUB and ESC are never passed: they end or restart the sequence.
    virtual void control(uint8_t c) = 0;
    // ESC and one final character.
    virtual void esc(uint8_t final) = 0;
    // ESC, an intermediate ("(", ")", "#") and its argument.
    virtual void esc2(uint8_t intermediate, uint8_t arg) = 0;
    virtual void csi(const CsiParams& p, uint8_t final) = 0;
    // VT52: ESC and a final character; ESC "Y" comes as vt52_cup.
    virtual void vt52(uint8_t final) = 0;
    virtual void vt52_cup(uint8_t row, uint8_t col) = 0;
    // A sequence dropped at kVtMaxIgnored still inside its parameters: the
    // rest of it, up to its final byte, is the caller's to drop.
    virtual void csi_cut() {}
};

enum class SeqEnd : uint8_t {
    Done,      // the sequence ended, acted on or dropped
    NewEsc,    // it ended on ESC: a new sequence starts at once
    TimedOut,  // the byte source ran dry
};

// Reads the sequence after an ESC. next returns bytes 1..127 (the caller's
// source clears the top bit and skips NULs) or -1 on the time-out.
SeqEnd vt_read_escape(const std::function<int()>& next, VtEvents& ev,
                      const CsiLimits& limits = kDecLimits);
SeqEnd vt52_read_escape(const std::function<int()>& next, VtEvents& ev);

// Longest over-long or unknown control sequence read on to its final byte;
// past it the sequence is dropped there, so a host streaming parameter
// bytes cannot hold the reader.
inline constexpr int kVtMaxIgnored = 256;
