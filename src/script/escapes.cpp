/*
 * Decodes a text in one pass, copying plain characters and replacing each escape with one byte. It
 * stops at the first bad escape, leaving what was decoded so far in out.
 */
#include "script/escapes.h"

namespace {

int digit_count(int v) { return v >= 100 ? 3 : v >= 10 ? 2 : 1; }

}  // namespace

bool script_unescape(std::string_view in, std::string* out) {
    out->clear();
    out->reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c != '\\') {
            out->push_back(c);
            continue;
        }
        if (i + 1 < in.size() && in[i + 1] == 'r') {
            out->push_back('\r');
            ++i;
            continue;
        }
        // The whole run of digits is the number (saturating: anything past
        // 255 is refused anyway).
        int value = 0;
        size_t j = i + 1;
        if (j >= in.size() || in[j] < '0' || in[j] > '9') return false;
        for (; j < in.size() && in[j] >= '0' && in[j] <= '9'; ++j)
            if (value < 1000) value = value * 10 + (in[j] - '0');
        // "\1234" is refused as 1234, not read as 123 and "4".
        if (value < 1 || value > 255) return false;
        out->push_back(static_cast<char>(value));
        // Skips only the digits counted; the loop's ++i steps past the backslash.
        i += static_cast<size_t>(digit_count(value));
    }
    return true;
}
