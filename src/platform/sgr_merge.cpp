#include "platform/sgr_merge.h"

namespace platform {
namespace {

// The length of the SGR sequence at s[i] ("\033[" digits and ';' "m"), 0 if none.
size_t sgr_at(const std::string& s, size_t i) {
    if (i + 2 >= s.size() || s[i] != '\033' || s[i + 1] != '[') return 0;
    for (size_t j = i + 2; j < s.size(); ++j) {
        const char c = s[j];
        if (c == 'm') return j + 1 - i;
        if ((c < '0' || c > '9') && c != ';') return 0;
    }
    return 0;
}

}  // namespace

// In place, without allocating: what is written never runs ahead of what
// is read (a merged run is shorter than its sequences, but for an empty
// parameter list written as 0, which takes the place of the ';' saved).
void merge_sgr_tail(std::string& out, size_t from) {
    size_t w = from, i = from;
    while (i < out.size()) {
        size_t n = sgr_at(out, i);
        const size_t next = n > 0 ? i + n : 0;
        if (n == 0 || sgr_at(out, next) == 0) {
            // Not a sequence, or one alone: as it is.
            const size_t len = n == 0 ? 1 : n;
            for (size_t k = 0; k < len; ++k) out[w++] = out[i++];
            continue;
        }
        out[w++] = '\033';
        out[w++] = '[';
        bool first = true;
        for (; n > 0; i += n, n = sgr_at(out, i)) {
            if (!first) out[w++] = ';';
            first = false;
            if (n == 3) {  // "\033[m"
                out[w++] = '0';
                continue;
            }
            for (size_t k = i + 2; k < i + n - 1; ++k) out[w++] = out[k];
        }
        out[w++] = 'm';
    }
    out.resize(w);
}

}  // namespace platform
