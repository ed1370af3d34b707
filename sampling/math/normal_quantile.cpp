// normal_quantile.cpp - the standard normal's inverse distribution function.
//
// Method: Wichura's rational approximations of degree 7/7 in three ranges
// (Applied Statistics algorithm AS 241, the PPND16 coefficients, themselves
// accurate to about 1 part in 10^16).  With q = p - 0.5:
//   |q| <= 0.425:  x = q * A(r) / B(r),  r = 0.180625 - q * q;
//   otherwise, with r = sqrt(-log(min(p, 1 - p))):
//     r <= 5:      x = C(r - 1.6) / D(r - 1.6),
//     r > 5:       x = E(r - 5) / F(r - 5),
//   negated for p < 0.5.
// Evaluated in plain double arithmetic, the rounding of the sixteen Horner
// steps and of q, r and the offsets costs over 5 units in the last place
// (3.4 at p = 0.95).  So everything after the one log is carried in
// double-double (q and min(p, 1 - p) are exact; 0.180625 and 1.6, which are
// not doubles, enter with their low parts), and only the quotient is rounded.
// The coefficients stay the doubles nearest to the published decimals.
//
// Then one Newton step on |x| toward P(Z > |x|) = min(p, 1 - p), its
// residual P(Z > |x|) - min(p, 1 - p) taken in double-double and divided by
// the density with their common power of two taken out
// (normal_quantile_step, normal_functions.cpp): the approximation is within
// 1.7 units in the last place, so one step leaves the rounding of the sum.
//
// Error: at most 0.53 units in the last place (mean 0.25) against values
// computed to 220 bits, over 4 * 10^5 probabilities from 2^-1074 to
// 1 - 2^-53 (the approximation alone: 1.70, mean 0.38).
//
// normal_quantile_plain evaluates the same approximation in doubles, with
// no Newton step: within about 5 units in the last place, for the copula's
// normal scores, where a few ulps change nothing but cost a tenth of the
// time.
//
// Edges: p = 0 gives -inf, p = 1 gives +inf, p = 0.5 gives exactly 0;
// NaN or p outside [0, 1] gives NaN.  Where 1 - p is a double,
// normal_quantile(1 - p) = -normal_quantile(p).
#include <cmath>
#include <limits>

#include "sampling/math/double_double.h"
#include "sampling/math/draw_math.h"
#include "sampling/math/probability_functions.h"
#include "sampling/summaries.h"

namespace {

using sampling::detail::dd;
namespace ddm = sampling::detail;

// Coefficients from the constant term up; each denominator's constant is 1.
// q * A(r) / B(r) for |q| <= 0.425 (A_central, B_central).
constexpr double A_central[8] = {3.3871328727963666080e0, 1.3314166789178437745e+2,
                         1.9715909503065514427e+3, 1.3731693765509461125e+4,
                         4.5921953931549871457e+4, 6.7265770927008700853e+4,
                         3.3430575583588128105e+4, 2.5090809287301226727e+3};
constexpr double B_central[8] = {1.0, 4.2313330701600911252e+1,
                         6.8718700749205790830e+2, 5.3941960214247511077e+3,
                         2.1213794301586595867e+4, 3.9307895800092710610e+4,
                         2.8729085735721942674e+4, 5.2264952788528545610e+3};
// C(r - 1.6) / D(r - 1.6) for r <= 5 (p down to exp(-25), about 1.4e-11): C_tail, D_tail.
constexpr double C_tail[8] = {1.42343711074968357734e0, 4.63033784615654529590e0,
                         5.76949722146069140550e0, 3.64784832476320460504e0,
                         1.27045825245236838258e0, 2.41780725177450611770e-1,
                         2.27238449892691845833e-2, 7.74545014278341407640e-4};
constexpr double D_tail[8] = {1.0, 2.05319162663775882187e0,
                         1.67638483018380384940e0, 6.89767334985100004550e-1,
                         1.48103976427480074590e-1, 1.51986665636164571966e-2,
                         5.47593808499534494600e-4, 1.05075007164441684324e-9};
// E(r - 5) / F(r - 5) for r > 5: E_far, F_far.
constexpr double E_far[8] = {6.65790464350110377720e0, 5.46378491116411436990e0,
                         1.78482653991729133580e0, 2.96560571828504891230e-1,
                         2.65321895265761230930e-2, 1.24266094738807843860e-3,
                         2.71155556874348757815e-5, 2.01033439929228813265e-7};
constexpr double F_far[8] = {1.0, 5.99832206555887937690e-1,
                         1.36929880922735805310e-1, 1.48753612908506148525e-2,
                         7.86869131145613259100e-4, 1.84631831751005468180e-5,
                         1.42151175831644588870e-7, 2.04426310338993978564e-15};

// 0.180625 = 0.425^2 and 1.6 as double-doubles: the nearest double and the
// rest, rounded (0x1.71eb851eb851fp-3 - 0x1.1eb851eb851ecp-57 and
// 0x1.999999999999ap+0 - 0x1.999999999999ap-54).
constexpr dd central_offset = {0x1.71eb851eb851fp-3, -0x1.1eb851eb851ecp-57};
constexpr dd tail_offset = {0x1.999999999999ap+0, -0x1.999999999999ap-54};
constexpr double split_central = 0.425, split_tail = 5.0;

// The two arithmetics the approximation is evaluated in: double-double for
// the quantile, doubles for the plain one.  Each offers the same few
// operations, so the approximation below is written once.
struct in_double_double {
    using value = dd;
    static dd constant(dd c) { return c; }
    static dd mul(dd a, dd b) { return ddm::mul(a, b); }
    static dd add(dd a, double b) { return ddm::add(a, b); }
    static dd sub(dd a, dd b) { return ddm::sub(a, b); }
    static dd div(dd a, dd b) { return ddm::div(a, b); }
    static dd root(double a) { return ddm::sqrt_dd(a); }
    static double high(dd a) { return a.hi; }
};

struct in_doubles {
    using value = double;
    static double constant(dd c) { return c.hi; }
    static double mul(double a, double b) { return a * b; }
    static double add(double a, double b) { return a + b; }
    static double sub(double a, double b) { return a - b; }
    static double div(double a, double b) { return a / b; }
    static double root(double a) { return std::sqrt(a); }
    static double high(double a) { return a; }
};

// c[7] r^7 + ... + c[0] by Horner's rule from c[7] down.
template <class A>
typename A::value horner(const double (&c)[8], typename A::value r) {
    typename A::value s = A::constant(dd{c[7], 0.0});
    for (int i = 6; i >= 0; --i) s = A::add(A::mul(s, r), c[i]);
    return s;
}

template <class A>
typename A::value ratio(const double (&num)[8], const double (&den)[8], typename A::value r) {
    return A::div(horner<A>(num, r), horner<A>(den, r));
}

// The approximation's |quantile| for q = p - 0.5 and tail = min(p, 1 - p),
// tail > 0 outside the central range.
template <class A>
double approximation(typename A::value q, double tail) {
    if (std::fabs(A::high(q)) <= split_central) {
        const typename A::value r = A::sub(A::constant(central_offset), A::mul(q, q));
        return std::fabs(A::high(A::mul(q, ratio<A>(A_central, B_central, r))));
    }
    // the draws' log: the same bits everywhere
    const typename A::value r = A::root(-sampling::math::draw_log(tail));
    return A::high(r) <= split_tail ? A::high(ratio<A>(C_tail, D_tail, A::sub(r, A::constant(tail_offset))))
                                    : A::high(ratio<A>(E_far, F_far, A::add(r, -split_tail)));
}

// One Newton step from y toward P(Z > y) = t, its residual taken in
// double-double.
double polished(double y, double t) {
    return y + sampling::math::normal_quantile_step(y, t);
}

constexpr double infinity = std::numeric_limits<double>::infinity();

}  // namespace

extern "C" double sampling_normal_quantile(double p) {
    if (!(p >= 0.0 && p <= 1.0)) return std::numeric_limits<double>::quiet_NaN();
    const dd q = ddm::two_sum(p, -0.5);
    // The smaller tail probability: p itself, or 1 - p, exact for p >= 0.5.
    const double tail = q.hi < 0.0 ? p : 1.0 - p;
    if (std::fabs(q.hi) > split_central && tail == 0.0) return q.hi < 0.0 ? -infinity : infinity;
    const double x = polished(approximation<in_double_double>(q, tail), tail);
    return q.hi < 0.0 ? -x : x;
}

double sampling::math::normal_quantile_plain(double p) {
    if (!(p >= 0.0 && p <= 1.0)) return std::numeric_limits<double>::quiet_NaN();
    const double q = p - 0.5;
    const double tail = q < 0.0 ? p : 1.0 - p;
    if (std::fabs(q) > split_central && tail == 0.0) return q < 0.0 ? -infinity : infinity;
    const double x = approximation<in_doubles>(q, tail);
    return q < 0.0 ? -x : x;
}

extern "C" double normal_quantile(double p) { return sampling_normal_quantile(p); }
