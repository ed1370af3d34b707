// sobol_sequence.cpp - the Sobol' sequence's direction numbers, its points
// and their nested uniform scramble.
#include "sampling/rng/sobol_sequence.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>

#include "sampling/rng/seed.h"

namespace sampling::detail {
namespace {

#include "sampling/rng/tables/sobol_directions.inc"

// Bits of every point, and so direction numbers of every dimension.
constexpr int sobol_bits = 32;

// Entries the table's first `dimensions` rows take: each row is its degree,
// its coefficients and that many initial numbers.
constexpr std::size_t table_entries(uint32_t dimensions) {
    std::size_t at = 0;
    for (uint32_t d = 0; d < dimensions && at < std::size(sobol_direction_numbers); ++d)
        at += 2 + sobol_direction_numbers[at];
    return at;
}
static_assert(table_entries(sobol_dimensions) == std::size(sobol_direction_numbers),
              "the table holds one row for each dimension");

// x's 64 bits in the reverse order.
constexpr uint64_t reversed_bits(uint64_t x) {
    x = ((x >> 1) & UINT64_C(0x5555555555555555)) | ((x & UINT64_C(0x5555555555555555)) << 1);
    x = ((x >> 2) & UINT64_C(0x3333333333333333)) | ((x & UINT64_C(0x3333333333333333)) << 2);
    x = ((x >> 4) & UINT64_C(0x0F0F0F0F0F0F0F0F)) | ((x & UINT64_C(0x0F0F0F0F0F0F0F0F)) << 4);
    x = ((x >> 8) & UINT64_C(0x00FF00FF00FF00FF)) | ((x & UINT64_C(0x00FF00FF00FF00FF)) << 8);
    x = ((x >> 16) & UINT64_C(0x0000FFFF0000FFFF)) | ((x & UINT64_C(0x0000FFFF0000FFFF)) << 16);
    return (x >> 32) | (x << 32);
}

// A 32-bit word's bits in the reverse order.
constexpr uint32_t reversed_word(uint32_t x) { return static_cast<uint32_t>(reversed_bits(x) >> 32); }

// The direction numbers v_1 .. v_32 of every dimension, v_k = m_k 2^(32 - k)
// as 32-bit fractions, from each row by Bratley and Fox's recurrence
//   v_k = v_(k-s) ^ (v_(k-s) >> s) ^ a_1 v_(k-1) ^ ... ^ a_(s-1) v_(k-s+1),
// a_i the coefficient of x^(s - i) (bit s - 1 - i of the row's a); degree 0
// is the van der Corput sequence, every m_k = 1.  They are kept with their
// bits reversed, the first binary digit in bit 0, as the scramble takes
// them: the XOR of reversed numbers is the reversed point.
struct direction_numbers {
    uint32_t reversed[sobol_dimensions][sobol_bits];

    direction_numbers() {
        const uint16_t *row = sobol_direction_numbers;
        for (uint32_t d = 0; d < sobol_dimensions; ++d) {
            uint32_t v[sobol_bits];
            fill(row, v);
            for (int k = 0; k < sobol_bits; ++k) reversed[d][k] = reversed_word(v[k]);
            row += 2 + row[0];
        }
    }

    static void fill(const uint16_t *row, uint32_t *v) {
        const int s = row[0];
        const unsigned a = row[1];
        for (int k = 0; k < sobol_bits; ++k) {
            if (k < s || s == 0) {
                v[k] = uint32_t{s == 0 ? 1u : row[2 + k]} << (sobol_bits - 1 - k);
                continue;
            }
            uint32_t x = v[k - s] ^ (v[k - s] >> s);
            for (int i = 1; i < s; ++i) x ^= v[k - i] & (0u - ((a >> (s - 1 - i)) & 1u));
            v[k] = x;
        }
    }
};

// Built on first use; the initialisation of a function's static is
// thread-safe, and the table is read-only afterwards.
const direction_numbers &directions() {
    static const direction_numbers table;
    return table;
}

// Four 32-bit lanes: the XOR below takes four direction numbers a step.
using lanes4 = uint32_t __attribute__((vector_size(16)));

// Point `index` of a dimension with its bits reversed: the XOR of the
// reversed direction numbers v[k] over the set bits k of the gray code, a
// product over GF(2).  Four lanes at a time, each number masked by its bit,
// so that every index takes the same steps (no branch on its bits).
uint32_t reversed_point(const uint32_t *v, uint32_t index) {
    const uint32_t gray = index ^ (index >> 1);
    const lanes4 g = {gray, gray, gray, gray};
    lanes4 bit = {1u, 2u, 4u, 8u}, low = {}, high = {};
    for (int k = 0; k < sobol_bits; k += 8, bit <<= 8) {
        lanes4 first, second;
        std::memcpy(&first, v + k, sizeof first);
        std::memcpy(&second, v + k + 4, sizeof second);
        low ^= first & reinterpret_cast<lanes4>((g & bit) == bit);
        high ^= second & reinterpret_cast<lanes4>((g & (bit << 4)) == (bit << 4));
    }
    const lanes4 x = low ^ high;
    return x[0] ^ x[1] ^ x[2] ^ x[3];
}

// A permutation of 64-bit words in which bit k of the result is bit k of x
// flipped by a function of the key and of x's bits below k: additions,
// multiplications by odd numbers and x ^= x * (an even number) carry only
// upwards (Laine and Karras, 2011).  On a bit-reversed point, whose bit 0 is
// its first binary digit, it flips each digit by a hash of the digits before
// it: a nested uniform scramble (Owen, 1995) by hashing, as Burley (2020)
// does it.  The low 32 bits of the multipliers are those Vegdahl (2021)
// tuned for 32-bit words; the high ones (the fractional parts of sqrt 2,
// sqrt 3 and sqrt 5) reach only the digits past the 32nd.  The key is added
// whole and multiplies with its halves swapped: on the first 32 digits its
// low half adds and its high half multiplies, as in the 32-bit hash.
constexpr uint64_t nested_scramble(uint64_t x, uint64_t key) {
    x ^= x * UINT64_C(0x6A09E6673D20ADEA);
    x += key;
    x *= ((key >> 32) | (key << 32)) | 1;
    x ^= x * UINT64_C(0xBB67AE8505526C56);
    x ^= x * UINT64_C(0x3C6EF37253A22864);
    return x;
}

// The scramble's key of dimension d: output d of the splitmix64 generator
// started at the mixed seed, mixed_seed(mixed_seed(seed) + d * gamma), gamma
// the increment that generator and mixed_seed add.  Keys of one seed are then
// as unrelated as that generator's outputs; offsetting the mixed seed by d
// alone is not enough: the mix's low bits follow few of its input's, and the
// keys of nearby dimensions shared enough of them that the first digits of
// their coordinates were far from independent across seeds.
constexpr uint64_t splitmix_gamma = UINT64_C(0x9E3779B97F4A7C15);

}  // namespace

uint64_t sobol_scramble_key(uint64_t seed, uint32_t dimension) {
    return mixed_seed(mixed_seed(seed) + dimension * splitmix_gamma);
}

uint32_t sobol_point(uint32_t dimension, uint32_t index) {
    if (dimension >= sobol_dimensions) return 0;
    return reversed_word(reversed_point(directions().reversed[dimension], index));
}


uint32_t sobol_reversed(uint32_t dimension, uint32_t index) {
    return reversed_point(directions().reversed[dimension], index);
}

uint32_t sobol_reversed_after(uint32_t dimension, uint32_t index, uint32_t before) {
    // Gray codes of index - 1 and index differ in the bit of index's lowest one.
    return before ^ directions().reversed[dimension][std::countr_zero(index)];
}

double sobol_of_reversed(uint64_t key, uint32_t reversed) {
    // The point's 32 digits and 32 zeros after them, scrambled together:
    // each digit past the 32nd comes out flipped by a hash of the digits
    // before it, as nested uniform scrambling makes a point's digits past
    // its own uniform.
    const uint64_t scrambled = nested_scramble(reversed, key);
    // The first 52 digits as m: (2 m + 1) 2^-53 is exact and strictly inside (0, 1).
    const uint64_t m = reversed_bits(scrambled) >> 12;
    return static_cast<double>(static_cast<int64_t>(2 * m + 1)) * 0x1p-53;
}

double sobol_coordinate(uint64_t seed, uint32_t dimension, uint32_t index) {
    if (dimension >= sobol_dimensions) return std::numeric_limits<double>::quiet_NaN();
    return sobol_of_reversed(sobol_scramble_key(seed, dimension), sobol_reversed(dimension, index));
}

}  // namespace sampling::detail
