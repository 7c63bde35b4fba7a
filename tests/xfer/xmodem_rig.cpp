/*
 * Builds blocks, headers and test data as strings through the engine's own builders, so that a
 * script can hold whole transmissions and compare them byte for byte.
 */
#include "xmodem_rig.h"

#include "rig/pattern.h"

namespace xt {

bool FakeStatus::saw(const std::string& s) const {
    for (auto& t : statuses)
        if (t == s) return true;
    return false;
}

std::string blk(int number, const std::string& data, int len, bool crc) {
    uint8_t out[xm::kMaxBlock];
    int n = xm::build_block(out, static_cast<uint8_t>(number),
                            reinterpret_cast<const uint8_t*>(data.data()),
                            static_cast<int>(data.size()), len, crc);
    // The length is passed because a block may hold zero bytes, at which a C string would end.
    return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n));
}

std::string hdr(const std::string& name, long length, bool crc) {
    uint8_t d[128];
    xm::make_header(d, name, length);
    return blk(0, std::string(reinterpret_cast<char*>(d), 128), 128, crc);
}

std::string zero_hdr(bool crc) { return blk(0, std::string(128, '\0'), 128, crc); }

std::string bytes_of(int n, int seed) {
    return rig::pattern(static_cast<size_t>(n), static_cast<unsigned>(seed));
}

}  // namespace xt
