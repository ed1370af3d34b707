// normal_functions.cpp - the standard normal's distribution function, its
// complement, its density and erfc; and the exponentials they rest on,
// expm1 and log1p.
//
// Every value is built from the upper tail P(Z > y) for y >= 0:
//   y < 1/2:  1/2 - D(y), D(y) = P(0 < Z <= y) = y (d0 + d1 y^2 + ...), the
//             series of the integral of the density (13 terms);
//   y >= 1/2: phi(y) R(y), with Mills' ratio R(y) = P(Z > y) / phi(y).
// R is entire and R' = y R - 1: on [1/2, 5) it is Taylor's series around the
// midpoint c of each half-unit piece (|y - c| <= 1/4, 18 terms), its
// coefficients a_0 = R(c), a_1 = c R(c) - 1, (k + 1) a_(k+1) = c a_k + a_(k-1)
// worked out once in double-double from R(c) (computed to 106 bits with
// mpmath); from 5 up Laplace's continued fraction
//   R(y) = 1 / (y + 1 / (y + 2 / (y + 3 / (y + ...)))),
// evaluated from a fixed depth 10 + 500 / y^2 (enough for 2^-56) back up.
// The density phi(y) = exp(-y^2 / 2) / sqrt(2 pi) takes y^2 exactly, as
// hi + lo, and its exponential in double-double (below), so no rounding is
// magnified by the tail's steepness.
//
// The exponential: e^a = 2^k e^r, a = k log 2 + r, |r| <= log(2) / 2, with
// r and log 2 in double-double, and e^r - 1 = r (1 + r (1/2 + r T(r))),
// T(r) = 1/3! + r / 4! + ... + r^13 / 16! in doubles (r T(r) is under 1/50
// of 1/2, and the next term is below 2^-64).
//
// The series, the first terms of each polynomial and the products are
// carried in double-double, the rest of each polynomial in doubles (it is
// below 1/500 of the value), so a result is within about an ulp:
// normal_cdf(x) is evaluated as P(Z > -x), never through erfc and a
// rounded x / sqrt(2).  erfc(x) = 2 P(Z > x sqrt 2) takes e^(-x^2) from the
// exact x^2 too; only R sees the rounded x sqrt 2, and R's relative change
// is at most the relative change of its argument.
#include <cmath>
#include <limits>

#include "sampling/math/double_double.h"
#include "sampling/math/draw_math.h"
#include "sampling/math/shared_terms.h"
#include "sampling/math/probability_functions.h"

namespace sampling::math {
namespace {

using detail::dd;
namespace ddm = sampling::detail;
using series::polynomial;
using series::with_head;
using series::with_plain_head;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

constexpr double sqrt2 = 1.4142135623730951;
constexpr dd inv_sqrt_2pi = {0x1.9884533d43651p-2, -0x1.cbc0d30ebfd15p-56};  // 1 / sqrt(2 pi)
constexpr double central_end = 0.5;  // below: 1/2 - D(y)
constexpr double pieces_end = 5.0;   // from here: the continued fraction
constexpr double negligible = 40.0;  // above: P(Z > y) and phi(y) are below 2^-1100

// D(y) = y (d0 + d1 y^2 + d2 y^4 + ...), d_n = (-1)^n / (sqrt(2 pi) 2^n n! (2n + 1)):
// the first three in double-double, the rest in doubles.
constexpr dd central_head[3] = {{0x1.9884533d43651p-2, -0x1.cbc0d30ebfd15p-56},
                                {-0x1.1058377e2cee0p-4, -0x1.782a1df62ac9dp-58},
                                {0x1.46d04297691dap-7, 0x1.4e611fa19ac46p-64}};
constexpr double central_tail[10] = {-0.0011873282154804543, 0.00011543468761615529,
                                     -9.444656259503615e-06, 6.659693516316651e-07,
                                     -4.122667414862689e-08, 2.2735298243728065e-09,
                                     -1.1301171641619213e-10, 5.1124347902563106e-12,
                                     -2.121761474217046e-13, 8.133418984498675e-15};

// R at the pieces' midpoints 0.75, 1.25, ..., 4.75, to 106 bits.
constexpr int piece_count = 9;
constexpr dd mills_at_midpoint[piece_count] = {
    {0x1.81510273fa9f7p-1, -0x1.6dafd8b8422a5p-55}, {0x1.282805b693bb5p-1, -0x1.0951817ce278bp-55},
    {0x1.db73467cf148ep-2, -0x1.13d48d8ca55fap-56}, {0x1.8a6450445bb96p-2, 0x1.ab6e9e8de335ap-56},
    {0x1.4f8ae774d1389p-2, 0x1.b3ea0f61ca78dp-56},  {0x1.233512cf6779ap-2, -0x1.b846254021106p-57},
    {0x1.00c785530ab11p-2, 0x1.06768791f8186p-56},  {0x1.cabb94b532c3ap-3, -0x1.f79d39e3e71b1p-59},
    {0x1.9e27375ea4545p-3, -0x1.ceef22d9e1d0ep-57}};
constexpr int piece_terms = 18, piece_head = 3;

// The exponential's: log 2 in double-double, 1/n! for n = 3..16, and
// e^r - 1's first terms, 1 and 1/2.
constexpr dd ln2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
constexpr double inv_ln2 = 1.4426950408889634074;
constexpr double exp_tail[14] = {0.16666666666666666,   0.041666666666666664,  0.008333333333333333,
                                 0.001388888888888889,  0.0001984126984126984, 2.48015873015873e-05,
                                 2.7557319223985893e-06, 2.755731922398589e-07, 2.505210838544172e-08,
                                 2.08767569878681e-09,  1.6059043836821613e-10, 1.1470745597729725e-11,
                                 7.647163731819816e-13, 4.779477332387385e-14};
constexpr dd exp_head[2] = {{1.0, 0.0}, {0.5, 0.0}};
constexpr double expm1_overflow = 709.782712893384;  // above: +inf
constexpr double expm1_saturated = -40.0;            // below: -1 (e^x under 2^-57)

// log1p: with 1 + x = 2^k (1 + f), sqrt(1/2) <= 1 + f < sqrt(2), s = f / (2 + f):
//   log(1 + f) = 2 atanh(s) = f - (f^2/2 - s (f^2/2 + R)),
//   R = 2 s^2 / 3 + 2 s^4 / 5 + ...  (s^2 <= 0.0295: eleven terms reach 2^-60).
// f enters exactly; the rounding of s and R touches only the correction,
// at most a fifth of the result, and k log 2 is added in double-double.
// Where k = 0, f is x itself; elsewhere 1 + x = hi + lo exactly and
// log(hi + lo) = log(hi) + lo / hi.
constexpr double log_series[11] = {0.66666666666666663,  0.40000000000000002, 0.2857142857142857,
                                   0.22222222222222221,  0.18181818181818182, 0.15384615384615385,
                                   0.13333333333333333,  0.11764705882352941, 0.10526315789473684,
                                   0.095238095238095233, 0.086956521739130432};
constexpr double sqrt_half = 0.70710678118654752440, sqrt2_minus_1 = 0.41421356237309503;

struct piece {
    dd head[piece_head];
    double tail[piece_terms - piece_head];
};

struct pieces {
    piece p[piece_count];
};

pieces make_pieces() {
    pieces t{};
    for (int j = 0; j < piece_count; ++j) {
        const double c = 0.75 + 0.5 * j;
        dd previous = mills_at_midpoint[j];
        dd current = ddm::add(ddm::mul(previous, c), -1.0);
        t.p[j].head[0] = previous;
        t.p[j].head[1] = current;
        for (int k = 1; k + 1 < piece_terms; ++k) {
            const dd next = ddm::div(ddm::add(ddm::mul(current, c), previous), static_cast<double>(k + 1));
            if (k + 1 < piece_head) {
                t.p[j].head[k + 1] = next;
            } else {
                t.p[j].tail[k + 1 - piece_head] = next.hi;
            }
            previous = current;
            current = next;
        }
    }
    return t;
}

// ---- The exponential ---------------------------------------------------------

// e^r - 1 for |r| <= log(2) / 2.
dd expm1_reduced(dd r) { return ddm::mul(with_head(exp_head, polynomial(exp_tail, r.hi), r), r); }

// log(1 + f) + c + k log 2 for sqrt(1/2) - 1 <= f < sqrt(2) - 1.
dd log1p_reduced(double f, double c, int k) {
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double r = z * polynomial(log_series, z);
    const double hfsq = 0.5 * f * f;
    const dd whole = ddm::add(ddm::mul(ln2, static_cast<double>(k)), f);
    return ddm::add(whole, -(hfsq - (s * (hfsq + r) + c)));
}

// Mills' ratio for 1/2 <= y < 5, from its piece.
dd mills_pieces(double y) {
    static const pieces table = make_pieces();
    const int j = static_cast<int>((y - central_end) * 2.0);
    const piece &p = table.p[j];
    const double h = y - (0.75 + 0.5 * j);  // exact: y and the midpoint are within a factor 2
    return with_head(p.head, polynomial(p.tail, h), h);
}

// The same in doubles alone: the plain form's.
double mills_pieces_plain(double y) {
    static const pieces table = make_pieces();
    const int j = static_cast<int>((y - central_end) * 2.0);
    const piece &p = table.p[j];
    const double h = y - (0.75 + 0.5 * j);
    return with_plain_head(p.head, series::polynomial_halves(p.tail, h), h);
}

// Mills' ratio for y >= 5 by the continued fraction.
double mills_fraction(double y) {
    const int depth = 10 + static_cast<int>(500.0 / (y * y));
    double t = y;
    for (int n = depth; n >= 1; --n) t = y + n / t;
    return 1.0 / t;
}

}  // namespace

// ---- The shared parts -------------------------------------------------------

namespace terms {

dd unscaled(scaled v) { return {std::ldexp(v.m.hi, v.k), std::ldexp(v.m.lo, v.k)}; }

scaled exp_scaled(dd a) {
    const double kd = std::floor(a.hi * inv_ln2 + 0.5);
    const dd r = ddm::sub(a, ddm::mul(ln2, kd));
    return {ddm::add(expm1_reduced(r), 1.0), static_cast<int>(kd)};
}

dd log_extended(dd u) {
    int k = 0;
    double m = std::frexp(u.hi, &k);  // u.hi = m 2^k, m in [1/2, 1)
    if (m < sqrt_half) {
        m *= 2.0;
        k -= 1;
    }
    return log1p_reduced(m - 1.0, u.lo / u.hi, k);
}

dd mills_ratio(double y) { return y < pieces_end ? mills_pieces(y) : dd{mills_fraction(y), 0.0}; }

}  // namespace terms

namespace {

using terms::exp_scaled;
using terms::mills_ratio;
using terms::scaled;
using terms::unscaled;

// e^-s for s = hi + lo >= 0, an exact square or half of one.
scaled exp_negated(dd s) { return exp_scaled(dd{-s.hi, -s.lo}); }

// ---- The normal distribution ---------------------------------------------------

// phi(y) for 0 <= y <= 40.
scaled density(double y) {
    const dd square = ddm::two_product(y, y);
    const scaled e = exp_negated(dd{0.5 * square.hi, 0.5 * square.lo});
    return {ddm::mul(e.m, inv_sqrt_2pi), e.k};
}

// P(0 < Z <= y) for |y| < 1/2 (odd in y).
dd central(double y) {
    const dd w = ddm::two_product(y, y);
    return ddm::mul(with_head(central_head, polynomial(central_tail, w.hi), w), y);
}

// phi(y) R(y) = P(Z > y) for 1/2 <= y <= 40.
scaled upper_tail(double y) {
    const scaled d = density(y);
    return {ddm::mul(d.m, mills_ratio(y)), d.k};
}

// P(Z > x) in double-double; NaN gives NaN.
dd sf_parts(double x) {
    const double y = std::fabs(x);
    if (y < central_end) return ddm::sub(dd{0.5, 0.0}, central(x));
    if (!(y <= negligible)) return x != x ? dd{x, 0.0} : dd{x > 0.0 ? 0.0 : 1.0, 0.0};
    const dd tail = unscaled(upper_tail(y));
    return x > 0.0 ? tail : ddm::sub(dd{1.0, 0.0}, tail);
}

// P(Z > x) in doubles alone: sf_parts' methods with the heads of the
// series rounded, and the density from the rounded square's exponential.
double sf_plain(double x) {
    const double y = std::fabs(x);
    if (y < central_end) {
        const double w = x * x;
        return 0.5 - x * with_plain_head(central_head, polynomial(central_tail, w), w);
    }
    if (!(y <= negligible)) return x != x ? x : x > 0.0 ? 0.0 : 1.0;
    const double mills = y < pieces_end ? mills_pieces_plain(y) : mills_fraction(y);
    const double tail = draw_exp(-0.5 * (y * y)) * inv_sqrt_2pi.hi * mills;
    return x > 0.0 ? tail : 1.0 - tail;
}

}  // namespace

double normal_cdf_plain(double x) { return sf_plain(-x); }

double log1p(double x) {
    if (!(x > -1.0)) return x == -1.0 ? -inf : nan;  // NaN too
    if (std::fabs(x) < 0x1p-54) return x;               // x - x^2/2 rounds to x (keeps -0)
    if (x == inf) return x;
    if (x >= sqrt_half - 1.0 && x < sqrt2_minus_1) return log1p_reduced(x, 0.0, 0).hi;
    return terms::log_extended(ddm::two_sum(1.0, x)).hi;
}

double expm1(double x) {
    if (!(x <= expm1_overflow)) return x != x ? x : inf;
    if (x < expm1_saturated) return -1.0;
    if (std::fabs(x) < 0x1p-54) return x;  // x + x^2/2 rounds to x (keeps -0)
    const dd a = {x, 0.0};
    if (std::fabs(x) < 0.5 * ln2.hi) return expm1_reduced(a).hi;
    const scaled e = exp_scaled(a);
    // Near the top 2^k itself would overflow: e^x - 1 = 2^k (m - 2^-k).
    if (e.k > 1000) return std::ldexp(ddm::add(e.m, -std::ldexp(1.0, -e.k)).hi, e.k);
    return ddm::add(unscaled(e), -1.0).hi;
}

double normal_sf(double x) { return sf_parts(x).hi; }

double normal_cdf(double x) { return sf_parts(-x).hi; }

double normal_pdf(double x) {
    const double y = std::fabs(x);
    if (!(y <= negligible)) return x != x ? x : 0.0;
    return unscaled(density(y)).hi;
}

double normal_quantile_step(double y, double t) {
    if (!(y >= 0.0 && y <= negligible && t > 0.0 && t <= 0.5)) return nan;
    if (y < central_end) {
        const dd residual = ddm::add(ddm::sub(dd{0.5, 0.0}, central(y)), -t);
        return residual.hi / unscaled(density(y)).hi;
    }
    // (phi R - t) / phi with phi's power of two taken out of both.
    const scaled d = density(y);
    const dd residual = ddm::add(ddm::mul(d.m, mills_ratio(y)), -std::ldexp(t, -d.k));
    return residual.hi / d.m.hi;
}

double erfc(double x) {
    // erfc(x) = 2 P(Z > z), z = x sqrt 2; the exponential from the exact x^2.
    const double y = std::fabs(x), z = y * sqrt2;
    if (z < central_end) return ddm::add(dd{1.0, 0.0}, ddm::mul(central(x * sqrt2), -2.0)).hi;
    if (!(z <= negligible)) return x != x ? x : (x > 0.0 ? 0.0 : 2.0);
    const scaled e = exp_negated(ddm::two_product(y, y));
    const dd tail = ddm::mul(ddm::mul(ddm::mul(unscaled(e), inv_sqrt_2pi), mills_ratio(z)), 2.0);
    return x > 0.0 ? tail.hi : ddm::sub(dd{2.0, 0.0}, tail).hi;
}

}  // namespace sampling::math
