// The VT sequence reader: the syntax of what follows ESC, in ANSI (VT100)
// syntax or in VT52 syntax, turned into events. It pulls the bytes of the
// sequence from a byte source and knows nothing of what a sequence means.
// States follow the DEC parser diagram: escape, escape intermediate,
// csi entry/param, csi ignore; VT52 is a mode of the same reader.
#pragma once

#include <cstdint>
#include <functional>

struct CsiParams {
    static constexpr int kMax = 5;        // parameters a sequence may carry
    static constexpr int kMaxDigits = 3;  // digits of one parameter
    int value[kMax] = {};
    int count = 1;  // parameters given; "ESC [ m" has one, 0
    bool private_flag = false;  // "?" seen
    int operator[](int i) const { return i < count ? value[i] : 0; }
};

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
};

enum class SeqEnd : uint8_t {
    Done,      // the sequence ended, acted on or dropped
    NewEsc,    // it ended on ESC: a new sequence starts at once
    TimedOut,  // the byte source ran dry
};

// Reads the sequence after an ESC. next returns bytes 1..127 (the caller's
// source clears the top bit and skips NULs) or -1 on the time-out.
SeqEnd vt_read_escape(const std::function<int()>& next, VtEvents& ev);
SeqEnd vt52_read_escape(const std::function<int()>& next, VtEvents& ev);

// Longest over-long or unknown control sequence read on to its final byte;
// past it the sequence is dropped there, so a host streaming parameter
// bytes cannot hold the reader.
inline constexpr int kVtMaxIgnored = 256;
