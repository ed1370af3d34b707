// math_core.h - the common paths of log, exp and sin, for one value or for
// several lanes at once.
//
// Internal.  Each function below is written once, as a template over the
// value type T: double for the scalar functions of math.cpp, or a vector of
// doubles for the fills that draw several lanes at once (lanes/vector.h).  The
// operations are the same IEEE-754 operations in the same order for both,
// so a lane's result is the scalar function's bits.  lane<T> gives what
// differs by type: the bit views, the table lookups and the conversion of
// small integers, the
// table lookups.  The special cases (zeros, subnormals, infinities, NaN,
// results that overflow or underflow) are not here: math.cpp tests for them
// before calling these, and the lanes hand a lane that meets one to the
// scalar function.
//
// The methods and their error bounds are described in math.cpp.
//
// The values these functions keep along the way are plain locals, not const:
// on AVX2 the lanes are a struct of two vectors (lanes/lane_groups.h), and
// GCC keeps a const local of a struct type in memory rather than in
// registers.
#ifndef SAMPLING_MATH_CORE_H
#define SAMPLING_MATH_CORE_H

#include <bit>
#include <cstdint>

#include "sampling/math/math_tables.h"

namespace sampling::math {
// Unnamed: the lanes' translation units compile these for their own
// instruction sets, and no two of them may share a definition.
namespace {

// The operations that differ between one value and a vector of lanes.
template <class T>
struct lane;

template <>
struct lane<double> {
    using bits_type = uint64_t;
    using int_type = int64_t;
    static uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }
    static double from_bits(uint64_t b) { return std::bit_cast<double>(b); }
    static int64_t to_signed(uint64_t b) { return static_cast<int64_t>(b); }
    static uint64_t to_unsigned(int64_t k) { return static_cast<uint64_t>(k); }
    // An integer below 2^51 in magnitude, exactly.
    static double small_to_double(int64_t k) { return static_cast<double>(k); }
    // The low 32 bits of a word, exactly.
    static double low_word_to_double(uint64_t w) { return static_cast<double>(static_cast<uint32_t>(w)); }
    static constexpr bool converts_words = false;  // a plain cast branches on the top bit
    // Whether a mask (all bits set where true) is true.
    static bool any(int64_t mask) { return mask != 0; }
    // A table's entry, and one field of it.
    template <class Entry>
    static const Entry &lookup(const Entry *table, uint64_t i) {
        return table[i];
    }
    template <class Entry, class Field>
    static Field field(const Entry &e, Field Entry::*f) {
        return e.*f;
    }
};

// The value type whose bit view is U: double for uint64_t, a vector of
// doubles for a vector of words.
template <class U>
struct lane_by_bits;

template <>
struct lane_by_bits<uint64_t> {
    using type = double;
};

namespace t = tables;

template <class T>
struct pair {
    T hi, lo;  // the value hi + lo, |lo| <= ulp(hi) / 2 where normalised
};

// a + b exactly, for any a and b (6 operations).
template <class T>
pair<T> two_sum(T a, T b) {
    T s = a + b;
    T bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a + b exactly, when a is 0 or the exponent of a is at least that of b.
template <class T>
pair<T> fast_two_sum(T a, T b) {
    T s = a + b;
    return {s, b - (s - a)};
}

// Round to the nearest integer by adding 1.5 * 2^52: exact for |v| < 2^51.
constexpr double round_shift = 0x1.8p52;  // 6755399441055744
constexpr uint64_t round_shift_bits = 0x4338000000000000u;
template <class T>
struct rounded {
    T value;                       // the integer, as a double
    typename lane<T>::int_type n;  // the same integer
};
template <class T>
rounded<T> round_to_integer(T v) {
    using L = lane<T>;
    T s = v + round_shift;
    return {s - round_shift, L::to_signed(L::bits(s) - round_shift_bits)};
}

// ---- log ------------------------------------------------------------------

constexpr uint64_t log_offset = 0x3fe6080000000000u;  // 0.6884765625

template <class T>
struct log_reduced {
    T t;           // k ln2_hi + logc_hi, exact
    T small;       // k ln2_lo + logc_lo
    T r_hi, r_lo;  // r = z c - 1 = r_hi + r_lo exactly
};

// For a normal x > 0 given by its bits ix, as 2^k0 times the x whose log is
// wanted (k0 is -52 for a subnormal scaled up by 2^52, else 0).
template <class T>
log_reduced<T> log_reduce(typename lane<T>::bits_type ix, int64_t k0) {
    using L = lane<T>;
    using E = t::log_entry;
    auto offset = ix - log_offset;
    auto k = (L::to_signed(offset) >> 52) + k0;
    auto i = (offset >> 45) & 127u;
    auto iz = ix - (offset & 0xfff0000000000000u);
    const auto &e = L::lookup(t::log_table, i);
    T z = L::from_bits(iz);
    // z_hi: z without its low 21 bits, or all of z where c is 1, so that
    // there r_lo is 0 and r_hi = z - 1 whole (no cancellation near 1).
    T z_hi = L::from_bits(iz & L::field(e, &E::z_mask));
    T z_lo = z - z_hi;
    T c = L::field(e, &E::c);
    T kd = L::small_to_double(k);
    return {kd * t::ln2_hi + L::field(e, &E::logc_hi), kd * t::ln2_lo + L::field(e, &E::logc_lo),
            z_hi * c - 1.0, z_lo * c};
}

// The series after r - r^2/2, over r^3: 1/3 - r/4 + r^2/5 - r^3/6 + r^4/7
// (log's ends there: truncation below 2^-61 |r|; pow's adds -r^5/8:
// truncation below 2^-67 |r|).  Estrin's scheme: pairs of terms combined by
// powers of r^2, a shorter chain of dependent operations than Horner's.
template <class T>
T log_series(T r, T r2) {
    T a = 0x1.5555555555555p-2 /* 1/3 */ + r * -0x1p-2 /* -1/4 */;
    T b = 0x1.999999999999ap-3 /* 1/5 */ + r * -0x1.5555555555555p-3 /* -1/6 */;
    return a + r2 * (b + r2 * 0x1.2492492492492p-3 /* 1/7 */);
}

// ln x from its reduction.  t + r_hi is exact by fast_two_sum: t is 0
// (then r_lo is 0 too) or larger than r_hi; r_lo joins the small terms.
template <class T>
T log_from(const log_reduced<T> &g) {
    T r = g.r_hi + g.r_lo;
    T rr = r * r;
    T p = rr * -0x1p-1 /* -1/2 */ + (rr * r) * log_series(r, rr);
    pair<T> a = fast_two_sum(g.t, g.r_hi);
    return a.hi + (p + ((g.small + g.r_lo) + a.lo));
}

// a = hi + lo with hi the top 26 bits of a and lo the other 27, exactly.
template <class T>
pair<T> split(T a) {
    using L = lane<T>;
    T hi = L::from_bits(L::bits(a) & 0xfffffffff8000000u);
    return {hi, a - hi};
}

// a * b = hi + lo to within 2^-104 |a b| (Dekker's product on the split
// halves: every partial product is exact but the 27-bit halves' own), when
// nothing leaves the normal range.
template <class T>
pair<T> two_product(T a, T b) {
    T p = a * b;
    pair<T> as = split(a), bs = split(b);
    return {p, (((as.hi * bs.hi - p) + as.hi * bs.lo) + as.lo * bs.hi) + as.lo * bs.lo};
}

// ln x as hi + lo from its reduction (for pow).  t + r_hi is exact by
// fast_two_sum (t is 0 or larger than r_hi), and so is subtracting r1^2/2,
// r1 the top 26 bits of r_hi; the other terms of r^2/2, with r = r_hi +
// r_lo, go to the low part.
template <class T>
pair<T> log_extended_from(const log_reduced<T> &g) {
    using L = lane<T>;
    T r1 = L::from_bits(L::bits(g.r_hi) & 0xfffffffff8000000u);
    T r2 = g.r_hi - r1;
    T r = g.r_hi + g.r_lo;
    T rr = r * r;
    T cube = (rr * r) * (log_series(r, rr) + (rr * rr) * (r * -0x1p-3 /* -1/8 */));
    // r^2/2 - r1^2/2 = r1 r2 + r2^2/2 + r_hi r_lo + r_lo^2/2
    T half_sq_lo = ((r1 * r2 + (0.5 * r2) * r2) + g.r_hi * g.r_lo) + (0.5 * g.r_lo) * g.r_lo;
    pair<T> a = fast_two_sum(g.t, g.r_hi);
    pair<T> b = fast_two_sum(a.hi, -0.5 * (r1 * r1));
    T lo = (((g.small + g.r_lo) - half_sq_lo) + (a.lo + b.lo)) + cube;
    return fast_two_sum(b.hi, lo);
}

// ---- exp ------------------------------------------------------------------

constexpr double exp_largest = 709.79;   // just above ln(DBL_MAX) = 709.782712893384
constexpr double exp_smallest = -745.2;  // just below ln(2^-1075) = -745.1332191019412

// e^(x + xl) = 2^k (hi + tail), before the scaling by 2^k.
template <class T>
struct exp_parts {
    T hi, tail;
    typename lane<T>::int_type k;  // -1075 <= k <= 1024
};

// For x in [exp_smallest, exp_largest] and |xl| < 2^-40 |x|.
template <class T>
exp_parts<T> exp_split(T x, T xl) {
    using L = lane<T>;
    using E = t::exp_entry;
    rounded<T> n = round_to_integer(x * t::inv_ln2_128);
    T r = (x - n.value * t::ln2_128_hi) - (n.value * t::ln2_128_lo - xl);
    // exp_hi (e^r - 1) + exp_lo = (exp_lo + exp_hi r) + (exp_hi r^2) q(r),
    // q(r) = (1/2 + r/6) + r^2 (1/24 + r/120) by Estrin's scheme.
    T r2 = r * r;
    T q = (0x1p-1 /* 1/2 */ + r * 0x1.5555555555555p-3 /* 1/6 */) +
          r2 * (0x1.5555555555555p-5 /* 1/24 */ + r * 0x1.1111111111111p-7 /* 1/120 */);
    const auto &e = L::lookup(t::exp_table, L::to_unsigned(n.n & 127));
    T hi = L::field(e, &E::hi);
    T tail = (L::field(e, &E::lo) + hi * r) + (hi * r2) * q;
    return {hi, tail, n.n >> 7};
}

// 2^k (hi + tail) for a normal result, -1022 < k <= 1023.
template <class T>
T exp_scale_normal(const exp_parts<T> &p) {
    using L = lane<T>;
    return (p.hi + p.tail) * L::from_bits(L::to_unsigned(p.k + 1023) << 52);
}

// ---- sin ------------------------------------------------------------------

// sin x for 2^-26 <= |x| <= 32.
template <class T>
T sin_reduced(T x) {
    using L = lane<T>;
    using E = t::sin_entry;
    rounded<T> n = round_to_integer(x * t::inv_pi64);
    T a = x - n.value * t::pi64_1;
    pair<T> b = two_sum(a, -(n.value * t::pi64_2));
    pair<T> r = fast_two_sum(b.hi, b.lo - n.value * t::pi64_3);
    const auto &e = L::lookup(t::sin_table, L::to_unsigned(n.n & 127));
    T s_hi = L::field(e, &E::s_hi), s_lo = L::field(e, &E::s_lo);
    T c_hi = L::field(e, &E::c_hi), c_lo = L::field(e, &E::c_lo);
    T r1 = L::from_bits(L::bits(r.hi) & 0xffffff0000000000u);
    T r2 = r.hi - r1;
    pair<T> lead = fast_two_sum(s_hi, c_hi * r1);
    T z = r.hi * r.hi;
    T cos_m1 = z * (-0x1p-1 /* -1/2 */ +
                    z * (0x1.5555555555555p-5 /* 1/24 */ + z * (-0x1.6c16c16c16c17p-10 /* -1/720 */ +
                                                                z * 0x1.a01a01a01a01ap-16 /* 1/40320 */)));
    T sin_m =
        (z * r.hi) * (-0x1.5555555555555p-3 /* -1/6 */ +
                      z * (0x1.1111111111111p-7 /* 1/120 */ + z * -0x1.a01a01a01a01ap-13 /* -1/5040 */));
    T rest = ((s_lo + c_hi * r2) + (c_lo * r.hi + c_hi * r.lo)) + (s_hi * cos_m1 + (c_hi + c_lo) * sin_m);
    return lead.hi + (lead.lo + rest);
}

}  // namespace
}  // namespace sampling::math

#endif
