// gamma_functions.cpp - log1p, expm1, the log-gamma and the regularized
// incomplete gamma functions with their inverses, the gamma density and the
// Poisson mass.
//
// Every operation is one IEEE-754 binary64 operation in the order written
// (the build forbids fused multiply-adds and reassociation), and the only
// transcendental functions are draw_math.h's log and exp, so the results are
// the same bits on every IEEE-754 machine.  The polynomials are Taylor's,
// their coefficients the doubles nearest to the exact ones (1/n!, 2/(2n+1),
// (zeta(n) - 1) / n).
#include <cmath>
#include <limits>

#include "sampling/math/double_double.h"
#include "sampling/math/draw_math.h"
#include "sampling/math/special.h"

namespace sampling::math {
namespace {

using detail::dd;
namespace ddm = sampling::detail;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// log 2 as a sum: ln2_hi has its low 32 bits zero, so k * ln2_hi is exact
// for every exponent k of a double.
constexpr double ln2_hi = 0x1.62e42fee00000p-1;
constexpr double ln2_lo = 0x1.a39ef35793c76p-33;
constexpr double half_log_2pi = 0.91893853320467274178;  // log(2 pi) / 2

// c[n-1] x^(n-1) + ... + c[0] by Horner's rule from the top down.
template <int n>
double polynomial(const double (&c)[n], double x) {
    double s = c[n - 1];
    for (int i = n - 2; i >= 0; --i) s = s * x + c[i];
    return s;
}

// ---- log1p -----------------------------------------------------------------
// With 1 + x = 2^k (1 + f), sqrt(1/2) <= 1 + f < sqrt(2), and s = f / (2 + f):
//   log(1 + f) = 2 atanh(s) = f - (f^2/2 - s (f^2/2 + R)),
//   R = 2 s^2 / 3 + 2 s^4 / 5 + ...  (s^2 <= 0.0295: eleven terms reach 2^-60).
// f enters exactly; the rounding of s and R touches only the correction,
// at most a fifth of the result.  Where k = 0, f is x itself; elsewhere
// 1 + x = hi + lo exactly and log(hi + lo) = log(hi) + lo / hi.
constexpr double log_series[11] = {0.66666666666666663,  0.40000000000000002, 0.2857142857142857,
                                   0.22222222222222221,  0.18181818181818182, 0.15384615384615385,
                                   0.13333333333333333,  0.11764705882352941, 0.10526315789473684,
                                   0.095238095238095233, 0.086956521739130432};
constexpr double sqrt_half = 0.70710678118654752440;

// log(1 + f) for sqrt(1/2) - 1 <= f < sqrt(2) - 1, plus a small term c.
double log1p_reduced(double f, double c, int k) {
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double r = z * polynomial(log_series, z);
    const double hfsq = 0.5 * f * f;
    const double kd = static_cast<double>(k);
    return kd * ln2_hi + (f - (hfsq - (s * (hfsq + r) + (kd * ln2_lo + c))));
}

// ---- expm1 -----------------------------------------------------------------
// x = k log 2 + r, |r| <= log(2) / 2, r carried as r_hi + r_lo; e^r - 1 =
// r + p with p = r^2 (1/2 + r/6 + ... + r^13/15!) (the next term is below
// 2^-61 of r); then e^x - 1 = 2^k (1 + r + p) - 1, the 1 and 2^k r added
// exactly where 2^k - 1 is a double, so only p's rounding is scaled by 2^k.
constexpr double exp_series[14] = {0.5,
                                   0.16666666666666666,
                                   0.041666666666666664,
                                   0.0083333333333333332,
                                   0.0013888888888888889,
                                   0.00019841269841269841,
                                   2.4801587301587302e-05,
                                   2.7557319223985893e-06,
                                   2.7557319223985888e-07,
                                   2.5052108385441720e-08,
                                   2.0876756987868100e-09,
                                   1.6059043836821613e-10,
                                   1.1470745597729725e-11,
                                   7.6471637318198164e-13};
constexpr double inv_ln2 = 1.4426950408889634074;
constexpr double expm1_overflow = 709.782712893384;  // above: +inf
constexpr double expm1_saturated = -40.0;            // below: -1 (e^x under 2^-57)

// ---- lgamma ----------------------------------------------------------------
// Near 1 and 2, lgamma(2 + t) = (1 - gamma) t + sum (-1)^n (zeta(n) - 1) t^n / n
// for |t| <= 1/2 (28 terms: the next is below 2^-61), and lgamma(1 + t) =
// lgamma(2 + t) - log1p(t): t = x - 1 or x - 2 is exact, so the zeros at 1
// and 2 come out with a small relative error.  Below 1/2: lgamma(x) =
// lgamma(1 + x) - log x; from 2.5 to 10 the recurrence down to [1.5, 2.5);
// from 10 up Stirling's series with eight terms.
constexpr double lgamma2_series[28] = {
    0.42278433509846713,     0.3224670334241132,      -0.0673523010531981,    0.020580808427784546,
    -0.007385551028673986,   0.0028905103307415234,   -0.001192753911703261,  0.0005096695247430425,
    -0.00022315475845357939, 9.945751278180853e-05,   -4.492623673813314e-05, 2.050721277567069e-05,
    -9.439488275268397e-06,  4.374866789907488e-06,   -2.039215753801366e-06, 9.55141213040742e-07,
    -4.492469198764566e-07,  2.1207184805554665e-07,  -1.0043224823968099e-07, 4.7698101693639804e-08,
    -2.2711094608943164e-08, 1.0838659214896955e-08,  -5.183475041970047e-09, 2.4836745438024785e-09,
    -1.1921401405860912e-09, 5.731367241678862e-10,   -2.7595228851242334e-10, 1.330476437424449e-10};
// B_2n / (2n (2n - 1)), n = 1..8.
constexpr double stirling_series[8] = {0.083333333333333333,  -0.0027777777777777778,
                                       0.00079365079365079365, -0.00059523809523809524,
                                       0.00084175084175084175, -0.0019175269175269175,
                                       0.0064102564102564103,  -0.029550653594771242};
constexpr double stirling_from = 10.0;

// lgamma(2 + t) for |t| <= 1/2.
double lgamma2(double t) { return t * polynomial(lgamma2_series, t); }

// lgamma(x) - ((x - 1/2) log x - x + log(2 pi) / 2), for x >= 10.
double stirling_correction(double x) {
    const double r = 1.0 / x;
    return r * polynomial(stirling_series, r * r);
}

}  // namespace

double log1p(double x) {
    if (!(x > -1.0)) return x == -1.0 ? -inf : nan;  // NaN too
    if (std::fabs(x) < 0x1p-54) return x;               // x - x^2/2 rounds to x (keeps -0)
    if (x == inf) return x;
    if (x >= sqrt_half - 1.0 && x < 0.41421356237309503) return log1p_reduced(x, 0.0, 0);
    const dd u = ddm::two_sum(1.0, x);
    int k = 0;
    double m = std::frexp(u.hi, &k);  // u.hi = m 2^k, m in [1/2, 1)
    if (m < sqrt_half) {
        m *= 2.0;
        k -= 1;
    }
    return log1p_reduced(m - 1.0, u.lo / u.hi, k);
}

double expm1(double x) {
    if (!(x <= expm1_overflow)) return x != x ? x : inf;
    if (x < expm1_saturated) return -1.0;
    if (std::fabs(x) < 0x1p-54) return x;  // x + x^2/2 rounds to x (keeps -0)
    const double kd = std::floor(x * inv_ln2 + 0.5);
    const int k = static_cast<int>(kd);
    const double hi = x - kd * ln2_hi;  // exact
    const dd r = ddm::two_sum(hi, -(kd * ln2_lo));
    const double p = r.hi * r.hi * polynomial(exp_series, r.hi);
    if (k == 0) return r.hi + (p + r.lo);
    // Above the scaled parts: r_lo's share of e^r, r_lo (1 + r + p).
    const double tail = p + r.lo * (1.0 + (r.hi + p));
    const double scale = std::ldexp(1.0, k);
    if (k >= -53 && k <= 52) {
        const dd s = ddm::two_sum(scale - 1.0, scale * r.hi);
        return s.hi + (s.lo + scale * tail);
    }
    const dd s = ddm::two_sum(1.0, r.hi);
    if (k > 52) return std::ldexp(s.hi + (s.lo + (tail - std::ldexp(1.0, -k))), k);
    return std::ldexp(s.hi + (s.lo + tail), k) - 1.0;
}

double lgamma(double x) {
    if (!(x > 0.0)) return x == 0.0 ? inf : nan;  // NaN too
    if (x == inf) return x;
    if (x < 0.5) return (lgamma2(x) - log1p(x)) - draw_log(x);
    if (x < 1.5) {
        const double t = x - 1.0;
        return lgamma2(t) - log1p(t);
    }
    if (x < 2.5) return lgamma2(x - 2.0);
    if (x < stirling_from) {
        double y = x - 1.0, product = y;
        while (y >= 2.5) {
            y -= 1.0;
            product *= y;
        }
        return lgamma2(y - 2.0) + draw_log(product);
    }
    return ((x - 0.5) * (draw_log(x) - 1.0) + (half_log_2pi - 0.5)) + stirling_correction(x);
}

}  // namespace sampling::math
