// The received bytes as the terminal's receive path takes them from the
// line, the last kRxRecordBytes of them, each at its offset since the
// record began: what the hex view shows. Recorded where the path reads
// the ring a block at a time (term_rx_getc, term_rx_span), so it costs a
// copy of each block, not a step per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr size_t kRxRecordBytes = 64 * 1024;

class RxRecord {
public:
    RxRecord() : ring_(kRxRecordBytes) {}
    void add(const uint8_t* p, size_t n);
    // Bytes recorded since the start (the offset after the last one).
    uint64_t total() const { return total_; }
    // The offset of the oldest byte still held.
    uint64_t first() const { return total_ > ring_.size() ? total_ - ring_.size() : 0; }
    // Copies up to n bytes from offset `from` (at least first()); the count.
    size_t copy(uint64_t from, uint8_t* out, size_t n) const;

private:
    std::vector<uint8_t> ring_;
    uint64_t total_ = 0;
};

// The program's record (the terminal's context).
RxRecord& rx_record();
