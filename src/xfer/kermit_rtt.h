// The round trip of a line as a windowed sender learns it from the ACKs it
// actually receives, whatever lies between it and the receiver (a UART, a
// pty, a TCP or telnet socket, a USB adapter or a modem with buffers of its
// own): a smoothed round trip and its mean deviation, updated with the
// gains TCP uses (1/8 and 1/4), and the shortest round trip seen. Only
// packets sent once give samples: the ACK of a packet sent again cannot
// tell which sending it answers.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kermit {

struct RttEstimate {
    uint64_t srtt_us = 0;    // smoothed round trip (0: no sample yet)
    uint64_t rttvar_us = 0;  // its mean deviation
    uint64_t min_us = 0;     // the shortest sample (0: none)
    int samples = 0;

    void sample(uint64_t rtt_us) {
        rtt_us = std::max<uint64_t>(rtt_us, 1);
        if (samples++ == 0) {
            srtt_us = rtt_us;
            rttvar_us = rtt_us / 2;
        } else {
            uint64_t dev = srtt_us > rtt_us ? srtt_us - rtt_us : rtt_us - srtt_us;
            rttvar_us = (3 * rttvar_us + dev) / 4;
            srtt_us = (7 * srtt_us + rtt_us) / 8;
        }
        if (min_us == 0 || rtt_us < min_us) min_us = rtt_us;
    }

    // How long an ACK may take before its packet is taken for lost: the
    // smoothed round trip plus four deviations, within floor..ceiling;
    // `initial` before any sample.
    uint64_t timeout_ms(uint64_t floor_ms, uint64_t ceiling_ms, uint64_t initial_ms) const {
        uint64_t t = samples ? (srtt_us + 4 * rttvar_us + 999) / 1000 : initial_ms;
        return std::clamp(t, std::min(floor_ms, ceiling_ms), ceiling_ms);
    }
};

}  // namespace kermit
