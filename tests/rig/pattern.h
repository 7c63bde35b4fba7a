// Test data: n bytes of every value, the same for the same seed (an
// xorshift generator), so a transfer or a flood can be checked byte for
// byte against what was sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rig {

inline std::string pattern(size_t n, unsigned seed = 1) {
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 7;
    for (auto& c : s) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

}  // namespace rig
