// permutation.h - a keyed bijection of [0, n), computed for one point
// without the others: the Latin hypercube plan's order of its strata.
//
// Internal.  A Feistel network on the w bits that hold [0, 2^w), the
// smallest power of two at or above n: the word is cut into a high and a
// low half, and each of four rounds XORs into one half a keyed hash of the
// other, so every round, and the network, is a
// bijection of [0, 2^w) whatever the key.  A value at or past n is sent
// through the network again, walking its cycle until it lands in [0, n);
// the cycle of a point below n returns below n, so the walk is a bijection
// of [0, n), and as n > 2^(w - 1) it takes fewer than two passes on average.
// Integer arithmetic only: the same bits everywhere.
#ifndef SAMPLING_RNG_PERMUTATION_H
#define SAMPLING_RNG_PERMUTATION_H

#include <cstdint>

namespace sampling::detail {

// Bits to hold [0, n): the least w with 2^w >= n, for 1 <= n <= 2^32.
constexpr unsigned permutation_bits(uint64_t n) {
    unsigned w = 0;
    while ((uint64_t{1} << w) < n) ++w;
    return w;
}

// A round's keyed hash of one half: two multiply-xorshift steps, whose
// high word depends on every bit of the half and the key.  One step alone,
// ((half ^ key) * C) >> 32, is too near linear on a half of a few bits: two
// labels' strata in a block then came out correlated (their correlation's
// variance 3 to 7 times that of independent permutations), which showed in
// the spread and the bias of a product's mean; with two it is that of
// independent permutations.
constexpr uint64_t feistel_round(uint64_t half, uint64_t round_key) {
    uint64_t h = (half ^ round_key) * UINT64_C(0xD6E8FEB86659FD93);
    h ^= h >> 32;
    h *= UINT64_C(0xD6E8FEB86659FD93);
    return h >> 32;
}

// One pass of the network on a w-bit word x, w <= 32.
constexpr uint64_t feistel(uint64_t x, unsigned w, uint64_t key) {
    const unsigned low_bits = w / 2, high_bits = w - low_bits;
    const uint64_t low_mask = (uint64_t{1} << low_bits) - 1, high_mask = (uint64_t{1} << high_bits) - 1;
    uint64_t high = x >> low_bits, low = x & low_mask;
    for (uint64_t round = 0; round < 4; ++round) {
        const uint64_t round_key = key + round * UINT64_C(0x9E3779B97F4A7C15);
        if (round % 2 == 0)
            high ^= feistel_round(low, round_key) & high_mask;
        else
            low ^= feistel_round(high, round_key) & low_mask;
    }
    return high << low_bits | low;
}

// The image of i < n, 1 <= n <= 2^32, under the permutation of [0, n)
// keyed by `key`, with w = permutation_bits(n) worked out by the caller.
constexpr uint64_t permuted(uint64_t i, uint64_t n, unsigned w, uint64_t key) {
    do i = feistel(i, w, key);
    while (i >= n);
    return i;
}

constexpr uint64_t keyed_permutation(uint64_t i, uint64_t n, uint64_t key) {
    return permuted(i, n, permutation_bits(n), key);
}

}  // namespace sampling::detail

#endif
