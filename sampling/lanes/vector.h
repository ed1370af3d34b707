// vector.h - a vector of SAMPLING_LANES doubles: its types, the transposes
// of table entries into fields, the test of any lane, and math::lane<vd>,
// the operations math_core.h's common paths need on lanes.
//
// Internal: included (through fills_of_width.h) once by each translation
// unit built for an instruction set (path_base.cpp, path_avx2.cpp,
// path_avx512.cpp), which defines SAMPLING_LANES first.  Everything here has
// internal linkage, so the copies compiled for different instruction sets
// never meet.
#ifndef SAMPLING_LANES_VECTOR_H
#define SAMPLING_LANES_VECTOR_H

#ifndef SAMPLING_LANES
#error "define SAMPLING_LANES, the number of doubles in a vector, before including the lanes' headers"
#endif

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__) || defined(__AVX2__) || defined(__AVX512F__)
#include <immintrin.h>
#endif
#if defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#endif

#include "sampling/lanes/lane_groups.h"
#include "sampling/math/math_core.h"

namespace sampling {
namespace {

// SAMPLING_LANE_GROUPS (1 where not defined, or 2) is how many of the
// vector unit's vectors hold the lanes (lane_groups.h).
#ifndef SAMPLING_LANE_GROUPS
#define SAMPLING_LANE_GROUPS 1
#endif
constexpr int lanes = SAMPLING_LANES;
constexpr int lane_groups = SAMPLING_LANE_GROUPS;
static_assert(lane_groups == 1 || lane_groups == 2, "lanes in one vector or in a pair");
constexpr int group_lanes = lanes / lane_groups;  // the lanes of one vector of the unit

// One vector of the unit.
using gd = double __attribute__((vector_size(8 * group_lanes)));
using gu = uint64_t __attribute__((vector_size(8 * group_lanes)));
using gi = int64_t __attribute__((vector_size(8 * group_lanes)));
// The lanes.
using vd = std::conditional_t<lane_groups == 1, gd, vector_pair<gd>>;
using vu = std::conditional_t<lane_groups == 1, gu, vector_pair<gu>>;
using vi = std::conditional_t<lane_groups == 1, gi, vector_pair<gi>>;

// An entry of two or four doubles, as one vector.
using v2d = double __attribute__((vector_size(16)));
using v4d = double __attribute__((vector_size(32)));

// Entries (rows) to fields: f[j][k] = e[k][j], by shuffles.
#if SAMPLING_LANE_GROUPS == 1 && SAMPLING_LANES == 2
inline void transpose(const v2d (&e)[2], vd (&f)[2]) {
    f[0] = __builtin_shufflevector(e[0], e[1], 0, 2);
    f[1] = __builtin_shufflevector(e[0], e[1], 1, 3);
}
inline void transpose(const v4d (&e)[2], vd (&f)[4]) {
    f[0] = __builtin_shufflevector(e[0], e[1], 0, 4);
    f[1] = __builtin_shufflevector(e[0], e[1], 1, 5);
    f[2] = __builtin_shufflevector(e[0], e[1], 2, 6);
    f[3] = __builtin_shufflevector(e[0], e[1], 3, 7);
}
#elif SAMPLING_LANE_GROUPS == 1 && SAMPLING_LANES == 4
inline void transpose(const v2d (&e)[4], vd (&f)[2]) {
    const vd ab = __builtin_shufflevector(e[0], e[1], 0, 1, 2, 3),
             cd = __builtin_shufflevector(e[2], e[3], 0, 1, 2, 3);
    f[0] = __builtin_shufflevector(ab, cd, 0, 2, 4, 6);
    f[1] = __builtin_shufflevector(ab, cd, 1, 3, 5, 7);
}
inline void transpose(const v4d (&e)[4], vd (&f)[4]) {
    const vd ab0 = __builtin_shufflevector(e[0], e[1], 0, 4, 2, 6),
             ab1 = __builtin_shufflevector(e[0], e[1], 1, 5, 3, 7);
    const vd cd0 = __builtin_shufflevector(e[2], e[3], 0, 4, 2, 6),
             cd1 = __builtin_shufflevector(e[2], e[3], 1, 5, 3, 7);
    f[0] = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    f[1] = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    f[2] = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    f[3] = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}
#elif SAMPLING_LANE_GROUPS == 1 && SAMPLING_LANES == 8
inline void transpose(const v2d (&e)[8], vd (&f)[2]) {
    const v4d ab = __builtin_shufflevector(e[0], e[1], 0, 1, 2, 3),
              cd = __builtin_shufflevector(e[2], e[3], 0, 1, 2, 3);
    const v4d ef = __builtin_shufflevector(e[4], e[5], 0, 1, 2, 3),
              gh = __builtin_shufflevector(e[6], e[7], 0, 1, 2, 3);
    const vd lo = __builtin_shufflevector(ab, cd, 0, 1, 2, 3, 4, 5, 6, 7);
    const vd hi = __builtin_shufflevector(ef, gh, 0, 1, 2, 3, 4, 5, 6, 7);
    f[0] = __builtin_shufflevector(lo, hi, 0, 2, 4, 6, 8, 10, 12, 14);
    f[1] = __builtin_shufflevector(lo, hi, 1, 3, 5, 7, 9, 11, 13, 15);
}
inline void transpose(const v4d (&e)[8], vd (&f)[4]) {
    // Lanes k and k + 4 share a vector, then the 4 x 4 transpose runs in
    // both halves at once.
    const vd a = __builtin_shufflevector(e[0], e[4], 0, 1, 2, 3, 4, 5, 6, 7);
    const vd b = __builtin_shufflevector(e[1], e[5], 0, 1, 2, 3, 4, 5, 6, 7);
    const vd c = __builtin_shufflevector(e[2], e[6], 0, 1, 2, 3, 4, 5, 6, 7);
    const vd d = __builtin_shufflevector(e[3], e[7], 0, 1, 2, 3, 4, 5, 6, 7);
    const vd ab0 = __builtin_shufflevector(a, b, 0, 8, 2, 10, 4, 12, 6, 14);
    const vd ab1 = __builtin_shufflevector(a, b, 1, 9, 3, 11, 5, 13, 7, 15);
    const vd cd0 = __builtin_shufflevector(c, d, 0, 8, 2, 10, 4, 12, 6, 14);
    const vd cd1 = __builtin_shufflevector(c, d, 1, 9, 3, 11, 5, 13, 7, 15);
    f[0] = __builtin_shufflevector(ab0, cd0, 0, 1, 8, 9, 4, 5, 12, 13);
    f[1] = __builtin_shufflevector(ab1, cd1, 0, 1, 8, 9, 4, 5, 12, 13);
    f[2] = __builtin_shufflevector(ab0, cd0, 2, 3, 10, 11, 6, 7, 14, 15);
    f[3] = __builtin_shufflevector(ab1, cd1, 2, 3, 10, 11, 6, 7, 14, 15);
}
#endif

// Whether any lane of one vector of the unit is true: one test instruction
// where the vector unit has one.
inline bool any_of_group(gi mask) {
#if SAMPLING_LANES / SAMPLING_LANE_GROUPS == 8 && defined(__AVX512F__)
    const __m512i m = std::bit_cast<__m512i>(mask);
    return _mm512_test_epi64_mask(m, m) != 0;
#elif SAMPLING_LANES / SAMPLING_LANE_GROUPS == 4 && defined(__AVX__)
    const __m256i m = std::bit_cast<__m256i>(mask);
    return _mm256_testz_si256(m, m) == 0;
#elif SAMPLING_LANES / SAMPLING_LANE_GROUPS == 2 && defined(__SSE2__)
    return _mm_movemask_pd(std::bit_cast<__m128d>(mask)) != 0;
#else
    int64_t seen = 0;
    for (int k = 0; k < group_lanes; ++k) seen |= mask[k];
    return seen != 0;
#endif
}

// Whether any lane of a comparison's result is true.
inline bool any(vi mask) {
#if SAMPLING_LANE_GROUPS == 1
    return any_of_group(mask);
#else
    return any_of_group(mask.first | mask.second);
#endif
}

}  // namespace

namespace math {
namespace {

template <>
struct lane_by_bits<vu> {
    using type = vd;
};

template <>
struct lane<vd> {
    using bits_type = vu;
    using int_type = vi;
    static vu bits(vd x) { return lane_cast<vu>(x); }
    static vd from_bits(vu b) { return lane_cast<vd>(b); }
    static bool any(vi mask) { return sampling::any(mask); }
    static vi to_signed(vu b) { return lane_cast<vi>(b); }
    static vu to_unsigned(vi k) { return lane_cast<vu>(k); }
    // 1.5 * 2^52 + k has k in its low bits for |k| < 2^51; both steps exact.
    static vd small_to_double(vi k) { return from_bits(to_unsigned(k) + round_shift_bits) - round_shift; }
    // 2^52 + w has w in its low 32 bits; both steps exact.
    static vd low_word_to_double(vu w) { return from_bits((w & 0xffffffffu) | 0x4330000000000000u) - 0x1p52; }
    // AVX-512 DQ converts unsigned words, rounding to nearest (the default
    // rounding, which the library never changes).
#if SAMPLING_LANES == 8 && defined(__AVX512DQ__)
    static constexpr bool converts_words = true;
    static vd convert_word(vu w) { return std::bit_cast<vd>(_mm512_cvtepu64_pd(std::bit_cast<__m512i>(w))); }
#else
    static constexpr bool converts_words = false;
#endif

    // The lanes' entries of a table whose entries are two or four doubles
    // (or words).  On two and eight lanes they are transposed: each entry is
    // one load, and shuffles turn the entries into fields (field[j] holds
    // field j of every lane's entry).  AVX2 has 16 vector registers, too few
    // to hold the fields of a table beside the math: there each field is
    // loaded lane by lane where it is used (measured: bench/lane_paths).
    static constexpr bool transposed = group_lanes != 4;

    template <class Entry>
    struct fields {
        vd field[sizeof(Entry) / 8];
    };
    template <class Entry>
    struct entries {
        const Entry *entry[lanes];
    };
    template <class Entry>
    using rows = std::conditional_t<transposed, fields<Entry>, entries<Entry>>;

    template <class Entry>
    static rows<Entry> lookup(const Entry *table, vu i) {
        static_assert(sizeof(Entry) == 16 || sizeof(Entry) == 32, "entries of two or four doubles");
        rows<Entry> r;
        if constexpr (!transposed) {
            for (int k = 0; k < lanes; ++k) r.entry[k] = &table[i[k]];
        } else if constexpr (sizeof(Entry) == 16) {
            v2d e[lanes];
            for (int k = 0; k < lanes; ++k) std::memcpy(&e[k], &table[i[k]], sizeof e[k]);
            transpose(e, r.field);
        } else {
            v4d e[lanes];
            for (int k = 0; k < lanes; ++k) std::memcpy(&e[k], &table[i[k]], sizeof e[k]);
            transpose(e, r.field);
        }
        return r;
    }

    template <class Rows, class Entry, class Field>
    static auto field(const Rows &r, Field Entry::*f) {
        using R = std::conditional_t<std::is_same_v<Field, double>, vd, vu>;
        if constexpr (!transposed) {
            // One vector built from its loads: set lane by lane in a loop, the
            // vector is written to memory a lane at a time and read back whole,
            // a read that waits for the writes.
            return from_lanes<R>([&r, f](int k) { return r.entry[k]->*f; },
                                 std::make_integer_sequence<int, lanes>{});
        } else {
            static constexpr Entry probe{};
            const auto at =
                (reinterpret_cast<const char *>(&(probe.*f)) - reinterpret_cast<const char *>(&probe)) / 8;
            return std::bit_cast<R>(r.field[at]);
        }
    }
};

}  // namespace
}  // namespace math
}  // namespace sampling

#endif
