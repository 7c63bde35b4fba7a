/*
 * Finds the modem's connect text in the bytes as they arrive, then turns the digits after it into
 * a speed code.
 */
#include "host/connect_match.h"

namespace {

constexpr std::string_view kConnect = "CONNECT";

}  // namespace

bool ConnectMatcher::feed(uint8_t b) {
    if (b == static_cast<uint8_t>(kConnect[got_])) {
        if (++got_ < static_cast<int>(kConnect.size())) return false;
        got_ = 0;
        return true;
    }
    got_ = b == 'C' ? 1 : 0;
    return false;
}

int host_connect_speed(std::string_view rest) {
    if (rest.size() < 2 || rest[1] < '0' || rest[1] > '9') return 3;
    long long baud = 0;
    for (size_t i = 1; i < rest.size() && i <= 11 && rest[i] >= '0' && rest[i] <= '9'; ++i)
        baud = baud * 10 + (rest[i] - '0');
    // " 2400" gives 24 and " 115200" gives 1152; larger results stop at 32767.
    const long long code = baud / 100;
    return code > 32767 ? 32767 : static_cast<int>(code);
}
