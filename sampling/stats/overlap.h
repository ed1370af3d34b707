// overlap.h - whether arrays share memory: the summaries that write results
// refuse an output that overlaps an input or another output
// (SAMPLING_ERROR_OVERLAP), since selecting or counting through it would
// change what they read.
//
// Internal, inline.
#ifndef SAMPLING_STATS_OVERLAP_H
#define SAMPLING_STATS_OVERLAP_H

#include <cstddef>
#include <cstdint>

namespace sampling::detail {

// Whether a[0..a_count) and b[0..b_count) share a byte; a null pointer or a
// count below 1 shares none.  Compared as addresses: the two need not be
// parts of one array.
template <typename A, typename B>
bool overlaps(const A *a, long long a_count, const B *b, long long b_count) {
    if (a == nullptr || b == nullptr || a_count < 1 || b_count < 1) return false;
    const auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    return x < y + static_cast<uintptr_t>(b_count) * sizeof(B) &&
           y < x + static_cast<uintptr_t>(a_count) * sizeof(A);
}

}  // namespace sampling::detail

#endif
