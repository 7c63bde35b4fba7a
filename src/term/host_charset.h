// The host's character set on the line: CP437 bytes as they are, or UTF-8
// (and Latin-1) decoded to the code page 437 cells the screen holds, with a
// visible replacement where no cell can show the character. Typed PC
// characters go out in the host's set. The decoder sits before the
// interpreters' printable path: bytes below 0x80 (ESC and every sequence)
// pass through untouched, so a sequence is never disturbed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "serial/port_map.h"
#include "settings/emulation.h"

// The cell shown for a character the screen cannot show, or a malformed
// sequence: the small square.
inline constexpr uint8_t kReplacementCell = 0xFE;

// What one received byte gives: up to two units, each either a byte for the
// interpreter as received (below 0x80) or a decoded CP437 cell.
struct HostUnit {
    uint8_t value = 0;
    bool cell = false;  // a decoded character: straight to the printable path
};
struct Decoded {
    int count = 0;  // 0 while inside a sequence
    HostUnit unit[2];
};

// Incremental UTF-8: a sequence split across reads is joined; overlong
// forms, surrogates, code points past U+10FFFF, stray continuation bytes
// and sequences cut short are each one replacement (a cut sequence's
// replacement comes before the byte that cut it, which is then taken anew).
class Utf8Decoder {
public:
    Decoded feed(uint8_t b);
    bool inside() const { return need_ > 0; }
    // The character the last feed completed (its last unit), or 0 when it
    // completed none (a byte below 0x80, a replacement, a byte inside one).
    char32_t completed() const { return completed_; }
    void reset() { need_ = 0; }
    // The bytes as received of the character the last unit of the last
    // feed stands for (a whole sequence once it completes), so that a
    // capture keeps the host's own bytes.
    std::string_view raw() const { return {reinterpret_cast<const char*>(raw_), raw_n_}; }

private:
    Decoded lead(uint8_t b);
    char32_t cp_ = 0;
    char32_t completed_ = 0;
    int need_ = 0;              // continuation bytes still to come
    uint8_t lo_ = 0x80, hi_ = 0xBF;  // range of the next continuation byte
    uint8_t raw_[4] = {};
    size_t raw_n_ = 0;
};

// The set in force: the port's setting, or for Auto the emulation's
// default (UTF-8 for VT100, VT52 and VT102; CP437 for ANSI, TTY and FAX).
HostCharset host_charset_for(HostCharset port_setting, Emulation emulation);

// One received byte in the given set.
Decoded host_decode(Utf8Decoder& d, HostCharset cs, uint8_t b);

// A typed PC character in the host's set: out gets 1 to 3 bytes; returns
// the count.
int host_encode(HostCharset cs, uint8_t ch, uint8_t out[4]);

// The program's: the live port's set and emulation, the context's decoder.
HostCharset host_charset_live();
