// The UTF-8 decoder on hostile input. Checks: every byte below 0x80 comes
// out once, in order and untouched (so an escape sequence is never
// disturbed); a decoded unit is always a cell of 0x80 and up (never a
// control); a valid encoding of a character decodes to one unit; the
// decoder's state never outlives an ASCII byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "term/host_charset.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_host_charset: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Utf8Decoder d;
    std::string ascii_in, ascii_out;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (b < 0x80) ascii_in.push_back(static_cast<char>(b));
        const Decoded r = d.feed(b);
        if (r.count < 0 || r.count > 2) fail("unit count");
        for (int k = 0; k < r.count; ++k) {
            const HostUnit u = r.unit[k];
            if (u.cell && u.value < 0x80) fail("a decoded cell below 0x80");
            if (!u.cell) {
                if (u.value >= 0x80) fail("a high byte passed through");
                ascii_out.push_back(static_cast<char>(u.value));
            }
        }
        if (b < 0x80 && d.inside()) fail("state survives an ASCII byte");
    }
    if (ascii_in != ascii_out) fail("ASCII bytes changed");
    // Every code point the input names, encoded validly, is one unit.
    for (size_t i = 0; i + 2 < size; i += 3) {
        const char32_t u = (static_cast<char32_t>(data[i]) << 16 | data[i + 1] << 8 | data[i + 2]) % 0x110000;
        if (u < 0x80 || (u >= 0xD800 && u <= 0xDFFF)) continue;
        uint8_t enc[4];
        int n;
        if (u < 0x800) {
            enc[0] = static_cast<uint8_t>(0xC0 | (u >> 6));
            n = 2;
        } else if (u < 0x10000) {
            enc[0] = static_cast<uint8_t>(0xE0 | (u >> 12));
            n = 3;
        } else {
            enc[0] = static_cast<uint8_t>(0xF0 | (u >> 18));
            n = 4;
        }
        for (int k = 1; k < n; ++k)
            enc[k] = static_cast<uint8_t>(0x80 | ((u >> (6 * (n - 1 - k))) & 0x3F));
        Utf8Decoder fresh;
        int units = 0;
        for (int k = 0; k < n; ++k) units += fresh.feed(enc[k]).count;
        if (units != 1 || fresh.inside()) fail("a valid encoding is not one character");
    }
    return 0;
}
