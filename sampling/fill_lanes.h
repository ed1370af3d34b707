// fill_lanes.h - the lane fills for one vector width, SAMPLING_LANES doubles.
//
// Internal: included once by each translation unit built for an instruction
// set (fill_lanes_base.cpp, fill_lanes_avx2.cpp, fill_lanes_avx512.cpp),
// which defines SAMPLING_LANES first.  Everything here has internal linkage,
// so the copies compiled for different instruction sets never meet.
#ifndef SAMPLING_FILL_LANES_H
#define SAMPLING_FILL_LANES_H

#ifndef SAMPLING_LANES
#error "define SAMPLING_LANES, the number of doubles in a vector, before including fill_lanes.h"
#endif

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__) || defined(__AVX2__) || defined(__AVX512F__)
#include <immintrin.h>
#endif
#if defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#endif

#include "sampling/draws/gamma.h"
#include "sampling/draws/location_scale.h"
#include "sampling/draws/units.h"
#include "sampling/rng/jump.h"
#include "sampling/lanes.h"
#include "sampling/math/math.h"
#include "sampling/math/math_core.h"

namespace sampling {
namespace {

constexpr int lanes = SAMPLING_LANES;
using vd = double __attribute__((vector_size(8 * SAMPLING_LANES)));
using vu = uint64_t __attribute__((vector_size(8 * SAMPLING_LANES)));
using vi = int64_t __attribute__((vector_size(8 * SAMPLING_LANES)));

// An entry of two or four doubles, as one vector.
using v2d = double __attribute__((vector_size(16)));
using v4d = double __attribute__((vector_size(32)));

// Entries (rows) to fields: f[j][k] = e[k][j], by shuffles.
#if SAMPLING_LANES == 2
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
#elif SAMPLING_LANES == 4
inline void transpose(const v2d (&e)[4], vd (&f)[2]) {
    const vd ab = __builtin_shufflevector(e[0], e[1], 0, 1, 2, 3), cd = __builtin_shufflevector(e[2], e[3], 0, 1, 2, 3);
    f[0] = __builtin_shufflevector(ab, cd, 0, 2, 4, 6);
    f[1] = __builtin_shufflevector(ab, cd, 1, 3, 5, 7);
}
inline void transpose(const v4d (&e)[4], vd (&f)[4]) {
    const vd ab0 = __builtin_shufflevector(e[0], e[1], 0, 4, 2, 6), ab1 = __builtin_shufflevector(e[0], e[1], 1, 5, 3, 7);
    const vd cd0 = __builtin_shufflevector(e[2], e[3], 0, 4, 2, 6), cd1 = __builtin_shufflevector(e[2], e[3], 1, 5, 3, 7);
    f[0] = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    f[1] = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    f[2] = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    f[3] = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}
#elif SAMPLING_LANES == 8
inline void transpose(const v2d (&e)[8], vd (&f)[2]) {
    const v4d ab = __builtin_shufflevector(e[0], e[1], 0, 1, 2, 3), cd = __builtin_shufflevector(e[2], e[3], 0, 1, 2, 3);
    const v4d ef = __builtin_shufflevector(e[4], e[5], 0, 1, 2, 3), gh = __builtin_shufflevector(e[6], e[7], 0, 1, 2, 3);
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

// Whether any lane of a comparison's result is true: one test instruction
// where the vector unit has one.
inline bool any(vi mask) {
#if SAMPLING_LANES == 8 && defined(__AVX512F__)
    const __m512i m = std::bit_cast<__m512i>(mask);
    return _mm512_test_epi64_mask(m, m) != 0;
#elif SAMPLING_LANES == 4 && defined(__AVX__)
    const __m256i m = std::bit_cast<__m256i>(mask);
    return _mm256_testz_si256(m, m) == 0;
#elif SAMPLING_LANES == 2 && defined(__SSE2__)
    return _mm_movemask_pd(std::bit_cast<__m128d>(mask)) != 0;
#else
    int64_t seen = 0;
    for (int k = 0; k < lanes; ++k) seen |= mask[k];
    return seen != 0;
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
    static vu bits(vd x) { return std::bit_cast<vu>(x); }
    static vd from_bits(vu b) { return std::bit_cast<vd>(b); }
    static bool any(vi mask) { return sampling::any(mask); }
    static vi to_signed(vu b) { return std::bit_cast<vi>(b); }
    static vu to_unsigned(vi k) { return std::bit_cast<vu>(k); }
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
    static constexpr bool transposed = lanes != 4;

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
            R v;
            for (int k = 0; k < lanes; ++k) v[k] = r.entry[k]->*f;
            return v;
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

namespace core {
namespace {

// The draws' math on lanes.  With the library's own math each lane takes
// the scalar function's common path, lane-wise, and a lane outside it takes
// the scalar function itself.  With the system's libm the lanes call it one
// at a time: its bits cannot be reproduced lane-wise.
template <>
struct draw_math<vd> {
    template <class F>
    static vd each(vd x, F f) {
        vd r;
        for (int k = 0; k < lanes; ++k) r[k] = f(x[k]);
        return r;
    }
    template <class F>
    static vd patch(vd r, vi special, vd x, F f) {
        if (any(special))
            for (int k = 0; k < lanes; ++k)
                if (special[k]) r[k] = f(x[k]);
        return r;
    }

#if SAMPLING_SYSTEM_MATH
    static vd log(vd x) { return each(x, draw_log); }
    static vd exp(vd x) { return each(x, draw_exp); }
    static vd sin(vd x) { return each(x, draw_sin); }
#else
    // The common path takes a normal x > 0.
    static vd log(vd x) {
        using L = math::lane<vd>;
        const vu ix = L::bits(x);
        const vi special = ix - 0x0010000000000000u >= 0x7ff0000000000000u - 0x0010000000000000u;
        return patch(math::log_from(math::log_reduce<vd>(ix, 0)), special, x, math::log);
    }
    // The common path takes x in [exp_smallest, exp_largest] with a normal result.
    static vd exp(vd x) {
        const math::exp_parts<vd> p = math::exp_split(x, vd{});
        const vi special = (x > math::exp_largest) | (x < math::exp_smallest) | (x != x) | (p.k > 1023) |
                           (p.k <= -1022);
        return patch(math::exp_scale_normal(p), special, x, math::exp);
    }
    // The common path takes 2^-26 <= |x| <= 32.
    static vd sin(vd x) {
        using L = math::lane<vd>;
        const vd ax = L::from_bits(L::bits(x) & 0x7fffffffffffffffu);
        const vi special = (ax < 0x1p-26) | (ax > 32.0) | (x != x);
        return patch(math::sin_reduced(x), special, x, math::sin);
    }
#endif

    static vd sqrt(vd x) {
#if SAMPLING_LANES == 8 && defined(__AVX512F__)
        return std::bit_cast<vd>(_mm512_maskz_sqrt_pd(0xff, std::bit_cast<__m512d>(x)));
#elif SAMPLING_LANES == 4 && defined(__AVX__)
        return std::bit_cast<vd>(_mm256_sqrt_pd(std::bit_cast<__m256d>(x)));
#elif SAMPLING_LANES == 2 && defined(__SSE2__)
        return std::bit_cast<vd>(_mm_sqrt_pd(std::bit_cast<__m128d>(x)));
#elif SAMPLING_LANES == 2 && defined(__aarch64__) && defined(__ARM_NEON)
        return std::bit_cast<vd>(vsqrtq_f64(std::bit_cast<float64x2_t>(x)));
#else
        return each(x, [](double v) { return std::sqrt(v); });
#endif
    }
};

// One draw from a state that is not zero, for one state (uint64_t) or for
// lanes of them (vu): its units in stream order, then its formula from
// core.h (a function of the units, for one value or for lanes).
template <class Formula>
struct one_unit_kernel {
    static constexpr uint64_t steps = 1;
    Formula formula;
    template <class U>
    auto operator()(U &s) const {
        return formula(unit_step(s));
    }
};

template <class Formula>
one_unit_kernel(Formula) -> one_unit_kernel<Formula>;

template <class Formula>
struct two_unit_kernel {
    static constexpr uint64_t steps = 2;
    Formula formula;
    template <class U>
    auto operator()(U &s) const {
        const auto u1 = unit_step(s);
        const auto u2 = unit_step(s);
        return formula(u1, u2);
    }
};

template <class Formula>
two_unit_kernel(Formula) -> two_unit_kernel<Formula>;

// Each lane fills `length` consecutive values (a power of two, so that the
// jump from one lane's start to the next is one matrix product); a round
// fills lanes * length of them.  Rounds start long and halve towards the
// end of the array; what is left below the shortest round is drawn one at a
// time.
constexpr int longest_lane = 1024, shortest_lane = 8;

template <class Kernel>
void fill_one_by_one(const Kernel &kernel, double *out, int n, uint64_t *seed) {
    if (n < 1) return;
    uint64_t s = nonzero_state(*seed);
    for (int i = 0; i < n; ++i) out[i] = kernel(s);
    *seed = s;
}

// Draws items [0, count) from state s, which is not zero, in rounds of
// lanes: step(state) draws one item of every lane, `steps` steps each, and
// put(i, result, k) stores lane k's item as item i.  Returns how many items
// the rounds drew; s ends where the last of them left the stream.
template <class Step, class Put>
int in_rounds(uint64_t &s, int count, uint64_t steps, Step step, Put put) {
    int i = 0;
    for (int length = longest_lane; length >= shortest_lane; length /= 2) {
        for (; count - i >= lanes * length; i += lanes * length) {
            vu state;
            state[0] = s;
            for (int k = 1; k < lanes; ++k) state[k] = detail::jumped(state[k - 1], steps * static_cast<uint64_t>(length));
            for (int j = 0; j < length; ++j) {
                const auto r = step(state);
                for (int k = 0; k < lanes; ++k) put(i + k * length + j, r, k);
            }
            s = state[lanes - 1];  // where the round's last item left the stream
        }
    }
    return i;
}

template <class Kernel>
void fill_in_lanes(const Kernel &kernel, double *out, int n, uint64_t *seed) {
    if (n < 1) return;
    uint64_t s = nonzero_state(*seed);
    int i = in_rounds(s, n, Kernel::steps, kernel, [out](int at, const vd &v, int k) { out[at] = v[k]; });
    for (; i < n; ++i) out[i] = kernel(s);
    *seed = s;
}

// The request's kernel, handed to fill (fill_in_lanes or fill_one_by_one).
template <class Fill>
void fill_request(const detail::lane_request &r, double *out, int n, uint64_t *seed, Fill fill) {
    using detail::lane_draw;
    switch (r.draw) {
        case lane_draw::unit_uniform: return fill(one_unit_kernel{[](auto u) { return u; }}, out, n, seed);
        case lane_draw::uniform:
            return fill(one_unit_kernel{[a = r.a, b = r.b](auto u) { return uniform_at(u, a, b); }}, out, n, seed);
        case lane_draw::unit_normal:
            return fill(two_unit_kernel{[](auto u1, auto u2) { return normal_from_units(u1, u2); }}, out, n, seed);
        case lane_draw::normal:
            return fill(two_unit_kernel{[a = r.a, b = r.b](auto u1, auto u2) { return normal_at(u1, u2, a, b); }},
                        out, n, seed);
        case lane_draw::lognormal:
            return fill(
                two_unit_kernel{[a = r.a, b = r.b](auto u1, auto u2) { return lognormal_at(u1, u2, a, b); }}, out,
                n, seed);
    }
}

[[gnu::flatten]] void lane_fill_of_width(const detail::lane_request &r, double *out, int n, uint64_t *seed) {
    fill_request(r, out, n, seed, [](const auto &kernel, double *o, int m, uint64_t *s) {
        fill_in_lanes(kernel, o, m, s);
    });
}

void fill_one_at_a_time(const detail::lane_request &r, double *out, int n, uint64_t *seed) {
    fill_request(r, out, n, seed, [](const auto &kernel, double *o, int m, uint64_t *s) {
        fill_one_by_one(kernel, o, m, s);
    });
}

// ---- The gamma family's candidates -------------------------------------------

// Where candidate i's judgement goes.
struct candidate_out {
    int shapes;
    uint8_t *flags;
    double *value[2];
    void put(int i, int64_t flag, double v0, double v1) const {
        flags[i] = static_cast<uint8_t>(flag);
        value[0][i] = v0;
        if (shapes == 2) value[1][i] = v1;
    }
};

struct candidate_setup {
    gamma_shape g[2];
    int shapes;
    candidate_out out;
};

candidate_setup setup_of(const detail::candidate_plan &p, uint8_t *flags, double *value0, double *value1) {
    return {{{p.d[0], p.c[0]}, {p.d[1], p.c[1]}}, p.shapes, {p.shapes, flags, {value0, value1}}};
}

constexpr uint64_t candidate_steps = 3;

// The candidates one at a time, from a state that is not zero.
void judge_one_by_one(const candidate_setup &c, uint64_t &s, int from, int count) {
    for (int i = from; i < count; ++i) {
        const candidate<double> j = judge_candidate(c.g, c.shapes, s);
        c.out.put(i, j.flags, j.value[0], j.value[1]);
    }
}

void judge_one_at_a_time(const detail::candidate_plan &p, uint64_t s, int count, uint8_t *flags, double *value0,
                         double *value1) {
    uint64_t state = nonzero_state(s);
    judge_one_by_one(setup_of(p, flags, value0, value1), state, 0, count);
}

// The candidates in rounds of lanes, as fill_in_lanes draws values.
[[gnu::flatten]] void judge_in_lanes(const detail::candidate_plan &p, uint64_t s, int count, uint8_t *flags,
                                     double *value0, double *value1) {
    const candidate_setup c = setup_of(p, flags, value0, value1);
    s = nonzero_state(s);
    const int i = in_rounds(
        s, count, candidate_steps, [&c](vu &state) { return judge_candidate(c.g, c.shapes, state); },
        [&c](int at, const candidate<vd> &v, int k) { c.out.put(at, v.flags[k], v.value[0][k], v.value[1][k]); });
    judge_one_by_one(c, s, i, count);
}

detail::lane_functions functions_of_width() { return {lane_fill_of_width, judge_in_lanes}; }

// The reference every path is held to (the base translation unit exports it).
[[maybe_unused]] detail::lane_functions one_at_a_time() { return {fill_one_at_a_time, judge_one_at_a_time}; }

}  // namespace
}  // namespace core
}  // namespace sampling

#endif
