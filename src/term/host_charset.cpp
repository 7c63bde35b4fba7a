/*
 * Turns received bytes into units for the interpreter or screen, and typed characters back into
 * the host's bytes. For UTF-8, host_decode hands each byte to Utf8Decoder::feed, which keeps its
 * place between calls and uses lead to start a character; the other sets need no state.
 * host_charset_live picks the set from the live port and emulation.
 */
#include "term/host_charset.h"

#include "platform/cp437.h"
#include "settings/setup.h"
#include "term/context.h"

namespace {

Decoded one(uint8_t value, bool cell) {
    Decoded d;
    d.count = 1;
    d.unit[0] = {value, cell};
    return d;
}

uint8_t cell_of(char32_t u) {
    const int c = platform::unicode_to_cp437(u);
    return c < 0 ? kReplacementCell : static_cast<uint8_t>(c);
}

}  // namespace

Decoded Utf8Decoder::lead(uint8_t b) {
    lo_ = 0x80;
    hi_ = 0xBF;
    if (b < 0x80) return one(b, false);
    if (b >= 0xC2 && b <= 0xDF) {
        need_ = 1;
        cp_ = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need_ = 2;
        cp_ = b & 0x0Fu;
        if (b == 0xE0) lo_ = 0xA0;  // below: overlong
        if (b == 0xED) hi_ = 0x9F;  // above: surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need_ = 3;
        cp_ = b & 0x07u;
        if (b == 0xF0) lo_ = 0x90;  // below: overlong
        if (b == 0xF4) hi_ = 0x8F;  // above: past U+10FFFF
    } else {
        return one(kReplacementCell, true);  // C0, C1, F5..FF, a stray continuation
    }
    return {};
}

Decoded Utf8Decoder::feed(uint8_t b) {
    completed_ = 0;
    // A byte that starts a character, or cuts one short, restarts raw_, so raw() never mixes bytes
    // of two characters.
    if (need_ == 0 || b < lo_ || b > hi_) raw_n_ = 0;
    if (raw_n_ < sizeof raw_) raw_[raw_n_++] = b;
    if (need_ == 0) return lead(b);
    if (b < lo_ || b > hi_) {
        // Cut short: one replacement, then the byte on its own.
        need_ = 0;
        // lead may itself open a sequence and give no unit: E2 then "A" yields the replacement and
        // "A", while E2 then C3 yields the replacement alone, with one byte still to come.
        Decoded d = lead(b);
        d.unit[1] = d.unit[0];
        d.unit[0] = {kReplacementCell, true};
        d.count += 1;
        return d;
    }
    // Each continuation byte adds six bits: E2 82 AC takes cp_ from 2 to 0x82 to 0x20AC. The
    // narrower limits set by lead bind only the second byte, so the full range returns here.
    cp_ = (cp_ << 6) | (b & 0x3Fu);
    lo_ = 0x80;
    hi_ = 0xBF;
    if (--need_ > 0) return {};
    completed_ = cp_;
    return one(cell_of(cp_), true);
}

HostCharset host_charset_for(HostCharset port_setting, Emulation emulation) {
    if (port_setting != HostCharset::Auto) return port_setting;
    return is_vt(emulation) ? HostCharset::Utf8 : HostCharset::Cp437;
}

Decoded host_decode(Utf8Decoder& d, HostCharset cs, uint8_t b) {
    switch (cs) {
        case HostCharset::Utf8: return d.feed(b);
        case HostCharset::Latin1: return b < 0x80 ? one(b, false) : one(cell_of(b), true);
        default: return one(b, false);
    }
}

int host_encode(HostCharset cs, uint8_t ch, uint8_t out[4]) {
    out[0] = ch;
    if (ch < 0x80 || cs == HostCharset::Cp437 || cs == HostCharset::Auto) return 1;
    const char32_t u = platform::cp437_to_unicode(ch);
    if (cs == HostCharset::Latin1) {
        out[0] = u <= 0xFF ? static_cast<uint8_t>(u) : '?';
        return 1;
    }
    return platform::cp437_to_utf8(ch, reinterpret_cast<char*>(out));
}

HostCharset host_charset_live() {
    const setup_block& l = live();
    return host_charset_for(com_port_charset(l.com_port), emulation_of(l.emulation));
}
