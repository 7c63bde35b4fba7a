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

void merge_sgr_tail(std::string& out, size_t from) {
    std::string merged;
    size_t i = from;
    while (i < out.size()) {
        size_t n = sgr_at(out, i);
        if (n == 0) {
            merged += out[i++];
            continue;
        }
        const size_t start = i;
        std::string params;
        int count = 0;
        for (; n > 0; i += n, n = sgr_at(out, i)) {
            std::string p = out.substr(i + 2, n - 3);
            if (p.empty()) p = "0";
            if (count++ > 0) params += ';';
            params += p;
        }
        if (count == 1) {  // a sequence alone stays as it is
            merged.append(out, start, i - start);
            continue;
        }
        merged += "\033[";
        merged += params;
        merged += 'm';
    }
    out.replace(from, std::string::npos, merged);
}

}  // namespace platform
