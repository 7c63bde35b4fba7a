/*
 * Keeps the latest received bytes in a ring: offset k sits at k % size, so total_ alone places
 * both writes and reads.
 */
#include "term/rx_record.h"

#include <algorithm>
#include <cstring>

#include "term/context.h"

void RxRecord::add(const uint8_t* p, size_t n) {
    const size_t size = ring_.size();
    if (n > size) {
        p += n - size;
        // Skipped bytes still count, so later offsets stay true.
        total_ += n - size;
        n = size;
    }
    size_t at = static_cast<size_t>(total_ % size);
    // With 65536 slots and total_ at 65530, 10 bytes split into 6 at the end and 4 at the start.
    const size_t first_part = std::min(n, size - at);
    std::memcpy(ring_.data() + at, p, first_part);
    std::memcpy(ring_.data(), p + first_part, n - first_part);
    total_ += n;
}

size_t RxRecord::copy(uint64_t from, uint8_t* out, size_t n) const {
    if (from < first() || from >= total_) return 0;
    n = static_cast<size_t>(std::min<uint64_t>(n, total_ - from));
    const size_t size = ring_.size();
    for (size_t i = 0; i < n; ++i) out[i] = ring_[static_cast<size_t>((from + i) % size)];
    return n;
}

RxRecord& rx_record() { return term::context().rx_record; }
