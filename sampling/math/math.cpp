// math.cpp - log, exp, sin and pow from IEEE-754 basic operations.
//
// Every operation below is one binary64 operation rounded to nearest, in the
// order written (the build forbids contraction into fused multiply-adds and
// reassociation).  Where a sum must keep more than 53 bits it is carried as
// an unevaluated pair hi + lo: two_sum and fast_two_sum give the exact
// rounding error of an addition, two_product that of a product (Dekker's
// product of split halves, since a fused multiply-add is not used).  The
// tables and the reduction constants are written by math_tables.py into
// math_tables.h; the polynomials are Taylor's, their coefficients (1/n,
// 1/n!) written as hex floats.  The common paths of log, exp and sin live in
// math_core.h, written once for one value and for the fills' lanes; this
// file adds the special cases around them, and pow.
#include "sampling/math/math.h"

#include <cstdint>
#include <limits>

#include "sampling/math/math_core.h"
#include "sampling/math/math_tables.h"

namespace sampling::math {
namespace {

namespace t = tables;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

uint64_t bits(double x) { return lane<double>::bits(x); }
double from_bits(uint64_t b) { return lane<double>::from_bits(b); }

double magnitude(double x) { return from_bits(bits(x) & 0x7fffffffffffffffu); }

// ---------------------------------------------------------------------------
// log
//
// Reduction: x = 2^k z with z in [0.6884765625, 1.376953125): the bits of x
// minus those of 0.6884765625 (0x3fe6080000000000) give k in their top 12
// bits and the table index i in the next 7; subnormal x is scaled by 2^52
// first.  The table holds c_i, the reciprocal of the interval's centre
// rounded to 21 bits (exactly 1 for the interval [0.99707, 1.00195) that
// holds 1, so that no cancellation occurs near 1), and -ln c_i as
// logc_hi + logc_lo.  Then
//     ln x = k ln 2 - ln c_i + ln(1 + r),   r = z c_i - 1,  |r| < 2^-8.
// r is exact as r_hi + r_lo: z is cut into its top 32 bits and the rest, so
// both products with the 21-bit c_i are exact, and z_hi c_i - 1 is exact
// (Sterbenz); where c_i is 1, the table's mask keeps all of z in z_hi, so
// r_hi = z - 1 and r_lo = 0.  k ln2_hi + logc_hi is exact: both are
// multiples of 2^-43 below 2^10.
//
// Approximation: ln(1 + r) = r - r^2/2 + r^3 q(r), q the Taylor series
// 1/3 - r/4 + ... + r^4/7 (degree 7 in all, truncation below 2^-61 |r|);
// for pow, degree 8 (truncation below 2^-67 |r|).
//
// Error: the large terms are added exactly, the rest (below 2^-7 of the
// result) carries a relative error near 2^-52, so the result is within
// 0.5 + 2^-6 ulp (measured: README).  The pow variant keeps the leading
// part of r^2/2 exact too and returns hi + lo with a relative error below
// 2^-66.
//
// Special cases: log(+-0) = -inf, x < 0 (and -inf) NaN, +inf +inf, NaN NaN,
// log(1) = +0 (every term is an exact zero).

// The reduction of a finite x > 0 given by its bits: a subnormal x is
// scaled by 2^52 first, exactly.
log_reduced<double> log_reduce_positive(uint64_t ix) {
    if (ix < 0x0010000000000000u) return log_reduce<double>(bits(from_bits(ix) * 0x1p52), -52);
    return log_reduce<double>(ix, 0);
}

// ln x as hi + lo for finite x > 0, given by its bits (for pow:
// math_core.h's log_extended_from).
pair<double> log_extended(uint64_t ix) { return log_extended_from(log_reduce_positive(ix)); }

// ---------------------------------------------------------------------------
// exp
//
// Reduction: n = round(x 128 / ln 2), x = (n/128) ln 2 + r with
// r = (x - n ln2_128_hi) - n ln2_128_lo, |r| <= ln2 / 256 (1.0e-8 more for
// the rounding of x 128/ln2).  ln2_128_hi has 35 bits, so n ln2_128_hi is
// exact for |n| < 2^18, and x - n ln2_128_hi is exact (Sterbenz).  Then
//     e^x = 2^k 2^(j/128) e^r,   n = 128 k + j,  0 <= j < 128,
// 2^(j/128) = exp_hi + exp_lo from the table.
//
// Approximation: e^r - 1 = r + r^2 q(r), q(r) = 1/2 + r/6 + r^2/24 +
// r^3/120, Taylor of degree 5, truncation below 2^-60.
//
// Error: exp_hi + ((exp_lo + exp_hi r) + exp_hi r^2 q(r)), the sum after
// exp_hi below 2^-7.5 of it: the result is within 0.5 + 2^-6 ulp.  A
// subnormal result is rounded once, at its own precision (exp_subnormal).
//
// Special cases: exp(NaN) = NaN, exp(+inf) = +inf, exp(-inf) = +0;
// x > 709.79 gives +inf, x < -745.2 gives +0 (between them and the
// thresholds the scaling overflows or underflows by IEEE arithmetic).

// 2^k (hi + tail) for -1075 <= k <= -1022, rounded once: a result below
// 2^-1022 is computed as 1 + 2^(k+1022) (hi + tail), whose ulp (2^-52) is
// the subnormals' ulp scaled by 2^1022, then 1 is taken away and the rest
// scaled back, both exactly.
double exp_subnormal(double hi, double tail, int k) {
    const double scale = from_bits(static_cast<uint64_t>(k + 1022 + 1023) << 52);  // 2^(k+1022)
    const double h = hi * scale, l = tail * scale;                            // exact
    if (h + l >= 1.0) return (h + l) * 0x1p-1022;                            // a normal result
    const pair<double> a = fast_two_sum(1.0, h);
    return ((a.hi + (a.lo + l)) - 1.0) * 0x1p-1022;
}

// e^(x + xl) for x in [exp_smallest, exp_largest] and |xl| < 2^-40 |x|.
double exp_core(double x, double xl) {
    const exp_parts<double> p = exp_split(x, xl);
    if (p.k > 1023) return ((p.hi + p.tail) * 0x1p1023) * 2.0;
    if (p.k <= -1022) return exp_subnormal(p.hi, p.tail, static_cast<int>(p.k));
    return exp_scale_normal(p);
}

// ---------------------------------------------------------------------------
// sin
//
// Reduction (Cody-Waite): n = round(x 64/pi), r = x - n pi/64 with pi/64 =
// pi64_1 + pi64_2 + pi64_3 (43 + 43 + 53 bits): n pi64_1 and n pi64_2 are
// exact for |n| <= 652 (|x| <= 32), x - n pi64_1 is exact (Sterbenz), the
// next subtraction is exact by two_sum, so r = r_hi + r_lo carries about
// 139 bits of pi/64: an absolute error below 2^-128.  |r| <= pi/128.  (Only
// near multiples of pi, where the result is about r, does r need a small
// relative error; bench/math_accuracy checks the doubles nearest to them.)  Then, j = n mod 128, s_j = sin(j pi/64), c_j = cos(j pi/64)
// from the table:
//     sin x = s_j + c_j r + s_j (cos r - 1) + c_j (sin r - r).
//
// Approximation: cos r - 1 = r^2 (-1/2 + r^2/24 - r^4/720 + r^6/40320) and
// sin r - r = r^3 (-1/6 + r^2/120 - r^4/5040), Taylor, truncation below
// 2^-60 of the result.
//
// The leading s_j + c_j r is added exactly: c_j r = c_hi r1 + (c_hi r2 +
// c_lo r) with r1 the top 13 bits of r and c_hi of 40 bits, so c_hi r1 is
// exact, and fast_two_sum(s_hi, c_hi r1) is exact because |s_j| >= 0.049 >
// |c_j r| unless s_j is exactly 0.  Everything else is below 2^-6 of the
// result.  No branch depends on the angle.
//
// Error: within 0.5 + 2^-5 ulp (measured: README).
//
// Special cases: |x| < 2^-26 returns x (the sine rounds to it: +-0 and
// subnormals included); NaN, +-inf and |x| > 32 give NaN.

// x^y for finite x > 0 (given by its bits) and finite y: e^(y ln x), ln x
// as hi + lo (log_extended), y ln x as hi + lo (two_product), and e^ of
// that pair (exp_core).
double pow_positive(uint64_t ix, double y) {
    const pair<double> l = log_extended(ix);
    const double ph = y * l.hi;
    if (ph > exp_largest) return inf;
    if (ph < exp_smallest) return 0.0;
    const pair<double> p = two_product(y, l.hi);
    return exp_core(p.hi, p.lo + y * l.lo);
}

}  // namespace

double log(double x) {
    const uint64_t ix = bits(x);
    if (ix - 0x0010000000000000u >= 0x7ff0000000000000u - 0x0010000000000000u) {
        // zero, subnormal, negative, infinite or NaN
        if ((ix << 1) == 0) return -inf;
        if (x != x) return x + x;
        if (ix >> 63) return nan;
        if (ix == 0x7ff0000000000000u) return x;
    }
    return log_from(log_reduce_positive(ix));
}

double exp(double x) {
    if (!(x <= exp_largest && x >= exp_smallest)) {
        if (x != x) return x + x;
        return x > 0.0 ? inf : 0.0;
    }
    return exp_core(x, 0.0);
}

double sin(double x) {
    const double ax = magnitude(x);
    if (ax < 0x1p-26) return x;
    if (!(ax <= 32.0)) return x != x ? x + x : nan;
    return sin_reduced(x);
}

double pow(double x, double y) {
    const uint64_t ix = bits(x);
    const double ay = magnitude(y);
    // The common case: x positive and finite, not 1; y finite, not 0.
    if (ix - 1 < 0x7fefffffffffffffu && ay < inf && y != 0.0 && x != 1.0) return pow_positive(ix, y);
    if (y == 0.0 || x == 1.0) return 1.0;
    if (x != x || y != y) return x + y;
    const double ax = magnitude(x);
    if (ay == inf) {
        if (ax == 1.0) return 1.0;  // (-1)^(+-inf)
        return (ax < 1.0) == (y < 0.0) ? inf : 0.0;
    }
    // x is +-0, +-inf or negative; y finite and not 0: is it an odd
    // integer, an even one, or neither?
    int integer = 0;  // 0: not an integer, 1: odd, 2: even
    if (ay >= 0x1p53) {
        integer = 2;
    } else {
        const int64_t iy = static_cast<int64_t>(y);
        if (static_cast<double>(iy) == y) integer = (iy & 1) ? 1 : 2;
    }
    const bool negative_result = (ix >> 63) != 0 && integer == 1;  // -0 included
    double m;
    if (ax == 0.0 || ax == inf) {
        // 0^y is 0 for y > 0 and inf for y < 0, inf^y the reverse
        m = (ax == 0.0) == (y > 0.0) ? 0.0 : inf;
    } else {
        if (integer == 0) return nan;  // a negative x, y not an integer
        m = pow_positive(bits(ax), y);
    }
    return negative_result ? -m : m;
}

}  // namespace sampling::math
