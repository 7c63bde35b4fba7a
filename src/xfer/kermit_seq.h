// Kermit sequence numbers: 0..63, counted modulo 64. Every step, distance
// and window test on them goes through these.
#pragma once

namespace kermit {

inline constexpr int kSeqModulus = 64;

// Any count taken into 0..63 (negative counts too).
constexpr int seq_wrap(int n) { return n & (kSeqModulus - 1); }
constexpr int seq_add(int n, int k) { return seq_wrap(n + k); }
constexpr int seq_next(int n) { return seq_add(n, 1); }
constexpr int seq_prev(int n) { return seq_add(n, -1); }
// Steps forward from `from` to `to` (0..63): seq_add(from, distance) == to.
constexpr int seq_distance(int from, int to) { return seq_wrap(to - from); }
// Whether n lies in the window low..high, both ends included, the window
// possibly wrapping past 63.
constexpr bool seq_in_window(int n, int low, int high) {
    return seq_distance(low, n) <= seq_distance(low, high);
}

static_assert(seq_next(63) == 0 && seq_prev(0) == 63 && seq_add(60, 10) == 6);
static_assert(seq_distance(62, 1) == 3 && seq_distance(1, 62) == 61 && seq_distance(5, 5) == 0);
static_assert(seq_in_window(1, 62, 3) && !seq_in_window(4, 62, 3) && seq_in_window(62, 62, 62));

}  // namespace kermit
