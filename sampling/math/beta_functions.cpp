// beta_functions.cpp - log B(a, b), the regularized incomplete beta
// function I_x(a, b), its complement and their inverses, the beta density,
// the binomial mass and Student's t.
//
// Every operation is one IEEE-754 binary64 operation in the order written
// (the build forbids fused multiply-adds and reassociation), the only
// transcendental functions are draw_math.h's log, exp and pow and
// probability_functions.h's own, and every iteration runs by a fixed rule, so the results
// are the same bits on every IEEE-754 machine.
//
// A point of (0, 1) is carried as x and y = 1 - x, each to about 106 bits,
// so that whichever is small keeps its relative precision: an x given
// near 1, a Student's t point t^2 / (dof + t^2), the inverse's iterate on
// its small side.
//
// The power terms x^a y^b / B(a, b) that every incomplete beta and the
// densities scale by take one of two forms.  With a and b at most 30 they
// are powers (pow is within an ulp of x^a for an exact x) and B(a, b) is at
// least e^-42.  Otherwise they are Stirling's formula with the deviance
//   x^a y^b / B(a, b) = sqrt(a b / (2 pi c)) exp(se(c) - se(a) - se(b)
//                       - D(a, c x) - D(b, c y)),   c = a + b,
// D(u, m) = u ln(u/m) + m - u, se Stirling's error: no term grows with a
// and b except where the value itself is far from 1, and D is computed in
// double-double from the exact c x and c y (Loader's saddle-point form of
// the binomial mass, which binomial_mass is too).
//
// I_x(a, b) (after DiDonato and Morris's choice of methods, simplified):
//  - the power series in x where b <= 1 or b x <= 3/2 (x <= 0.7), or in y
//    for the complement where a <= 1 or a y <= 3/2; its log form gives the
//    complement of a value near 1 (small a) as -expm1 of an exact sum;
//  - for a, b > 100 within 0.03 min(a, b) of the mean, Temme's uniform
//    asymptotic expansion in erfc (DiDonato and Morris's BASYM);
//  - elsewhere the continued fraction, by the modified Lentz method, on the
//    side x < (a + 1) / (a + b + 2) where it converges quickly.
// Each computes the tail below the mean (or the smaller-looking one), and
// the other tail is 1 minus it only where that tail is not small.
//
// The inverses start from Abramowitz and Stegun 26.5.22 (a, b >= 1) or the
// tails' power forms, then take safeguarded Halley steps on
// ln(I_x / target) inside a bracket, stepping x or y, whichever is below
// 1/2: at most 100 steps, stopping once a step is below 2^-45 of the
// stepped variable, or it leaves the bracket's ends unchanged.
//
// Domain: a, b > 0 and at most 2^900 (beyond, the double-double products
// have no room); x in [0, 1]; dof > 0; anything else, NaN included, gives
// NaN.  A dof from 2^90 up (and +inf) is the normal: the two differ there
// by less than 2^-60 of the smallest tail a double holds.
#include <cmath>
#include <limits>

#include "sampling/math/count_terms.h"
#include "sampling/math/double_double.h"
#include "sampling/math/draw_math.h"
#include "sampling/math/probability_functions.h"
#include "sampling/summaries.h"

namespace sampling::math {
namespace {

using detail::dd;
namespace ddm = sampling::detail;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double half_log_2pi = 0.91893853320467274178;  // log(2 pi) / 2
constexpr double two_pi = 6.283185307179586477;
constexpr double euler_gamma = 0.57721566490153286061;
constexpr double zeta_2 = 1.6449340668482264365;  // pi^2 / 6
constexpr double largest_parameter = 0x1p900;
constexpr double normal_dof = 0x1p90;
// Where the power terms leave the powers for Stirling's form, and where
// Stirling's error leaves its steps for count_terms.h's series.
constexpr double powers_up_to = 30.0;
constexpr double series_from = 30.0;

bool parameters_ok(double a, double b) {
    return a > 0.0 && b > 0.0 && a <= largest_parameter && b <= largest_parameter;
}

dd negated(dd v) { return {-v.hi, -v.lo}; }

// ---- Points of (0, 1) ------------------------------------------------------

struct point {
    dd x, y;  // x + y = 1
};

// two_sum gives 1 - v exactly as hi + lo.
point at_x(double x) { return {{x, 0.0}, ddm::two_sum(1.0, -x)}; }
point at_y(double y) { return {ddm::two_sum(1.0, -y), {y, 0.0}}; }
point mirrored(point p) { return {p.y, p.x}; }

// ---- Gamma function pieces -------------------------------------------------

// Stirling's error se(z) = ln Gamma(z) - ((z - 1/2) ln z - z + ln(2 pi)/2),
// z > 0.  Above 30 count_terms.h's series; from 2 to 30 by steps up,
// se(z) = se(z + 1) + (z + 1/2) ln(1 + 1/z) - 1, each step of order
// 1/(12 z^2) and exact to about 2^-53; below 2 from lgamma, whose terms
// are then below 7.
double stirling(double z) {
    if (z < 2.0) return ((lgamma(z) - (z - 0.5) * draw_log(z)) + z) - half_log_2pi;
    double sum = 0.0;
    for (; z <= series_from; z += 1.0) sum += (z + 0.5) * log1p(1.0 / z) - 1.0;
    return sum + stirling_error(z);
}

// ln Gamma(1 + a) for 0 < a < 1 without the rounding of 1 + a: lgamma at
// the rounded sum, moved by the part lost times the digamma function there
// (-gamma + zeta(2) a to first order).
double lgamma_1p(double a) {
    const dd s = ddm::two_sum(1.0, a);
    return lgamma(s.hi) + s.lo * (zeta_2 * a - euler_gamma);
}

// ln Gamma(b) - ln Gamma(a + b), to about 2^-53 of a ln(a + b) however
// small a is: up to b > 30 by ln(Gamma(b)/Gamma(a+b)) = ln(1 + a/b) +
// ln(Gamma(b+1)/Gamma(a+b+1)), then Stirling's formula in the form
// -(b - 1/2) ln(1 + a/b) - a ln(a + b) + a + se(b) - se(a + b).
double log_gamma_ratio(double a, double b) {
    double sum = 0.0;
    for (; b <= series_from; b += 1.0) sum += log1p(a / b);
    const double c = a + b;
    return sum + (((a - (b - 0.5) * log1p(a / b)) - a * draw_log(c)) + (stirling(b) - stirling(c)));
}

// ---- The deviance ----------------------------------------------------------

// D(u, m) = u ln(u/m) + m - u >= 0 for u > 0 and m > 0 given to about 106
// bits, as hi + lo.  For m in [u/4, 4u] the series
//   d v + 2u v^3 (1/3 + v^2/5 + v^4/7 + ...),  d = u - m, v = d / (u + m),
// |v| <= 3/5 (at most 80 terms), with d v and 2u v^3 / 3 in double-double:
// what is left in double is below a tenth of the whole.  Elsewhere
// u ln(u/m) - d with the ratio in double-double, so that only the log's
// own rounding is left, and u ln(u/m) is at least 0.63 of d, and 0.86 of
// the deviance.
dd deviance(double u, dd m) {
    const dd d = ddm::add(negated(m), u);
    const dd s = ddm::add(m, u);
    if (std::fabs(d.hi) <= 0.6 * s.hi) {
        const dd v = ddm::div(d, s);
        const double vv = v.hi * v.hi;
        double power = vv, rest = 0.0;
        for (int j = 2; j <= 80; ++j) {
            const double next = rest + power / static_cast<double>(2 * j + 1);
            if (next == rest) break;
            rest = next;
            power = power * vv;
        }
        const dd cube = ddm::mul(ddm::mul(ddm::mul(v, v), v), 2.0 * u);  // 2u v^3, exact in 2u
        const dd third = ddm::div(cube, 3.0);
        return ddm::add(ddm::add(ddm::mul(d, v), third), cube.hi * rest);
    }
    const dd r = ddm::div(dd{u, 0.0}, m);
    dd log_ratio;
    if (r.hi > 0x1p-1000 && r.hi < 0x1p1000) {
        log_ratio = ddm::two_sum(draw_log(r.hi), r.lo / r.hi);
    } else {  // |ln(u/m)| > 693: the difference of the logs keeps its precision
        log_ratio = ddm::two_sum(draw_log(u), -draw_log(m.hi));
    }
    return ddm::sub(ddm::mul(log_ratio, u), d);
}

// e^(hi + lo) for |lo| below an ulp of hi.
double exp_dd(dd e) { return draw_exp(e.hi) * (1.0 + e.lo); }

// ---- The power terms x^a y^b / B(a, b) ----------------------------------------

// ln v for a double v > 0 as hi + lo: v = f 2^k, f in [sqrt(1/2), sqrt(2)),
// k ln 2 exact in its high part, so that only ln f's rounding (below
// 2^-54) is left however large k is.
constexpr double ln2_hi = 0x1.62e42fee00000p-1;  // the low 32 bits zero
constexpr double ln2_lo = 0x1.a39ef35793c76p-33;

dd log_dd(double v) {
    int k = 0;
    double f = std::frexp(v, &k);
    if (f < 0.70710678118654752440) {
        f *= 2.0;
        k -= 1;
    }
    const double kd = static_cast<double>(k);
    return ddm::add(ddm::two_sum(kd * ln2_hi, draw_log(f)), kd * ln2_lo);
}

// The power terms in Stirling's form, over x y when per_xy (the density):
// then ln x + ln y join the exponent, so that neither the terms nor the
// density underflow before the other.
double stirling_power_terms(double a, double b, point p, bool per_xy) {
    const dd c = ddm::two_sum(a, b);
    dd d = ddm::add(deviance(a, ddm::mul(c, p.x)), deviance(b, ddm::mul(c, p.y)));
    if (!(d.hi < 1e5)) return 0.0;  // below the doubles whatever the corrections
    if (per_xy) d = ddm::add(d, ddm::add(log_dd(p.x.hi), log_dd(p.y.hi)));
    const double corrections = (stirling(c.hi) - stirling(a)) - stirling(b);
    return std::sqrt(a / two_pi * (b / c.hi)) * exp_dd(ddm::add(negated(d), corrections));
}

// The power terms as powers, x^e y^f / B(a, b) with e = a, f = b or, over
// x y, e = a - 1, f = b - 1.
double small_power_terms(double a, double b, point p, bool per_xy) {
    const double e = per_xy ? a - 1.0 : a, f = per_xy ? b - 1.0 : b;
    const double scale = draw_exp((e * (p.x.lo / p.x.hi) + f * (p.y.lo / p.y.hi)) - lbeta(a, b));
    const double xe = draw_pow(p.x.hi, e), yf = draw_pow(p.y.hi, f);
    if (xe >= 0x1p-960 && yf >= 0x1p-960 && xe <= 0x1p960 && yf <= 0x1p960) return (xe * scale) * yf;
    // A factor near the ends of the doubles: each taken as two halves.
    const double xh = draw_pow(p.x.hi, 0.5 * e), yh = draw_pow(p.y.hi, 0.5 * f);
    return (((xh * scale) * yh) * xh) * yh;
}

// x^a y^b / B(a, b) at an interior point, or over x y.
double power_terms(double a, double b, point p, bool per_xy = false) {
    if (a > powers_up_to || b > powers_up_to) return stirling_power_terms(a, b, p, per_xy);
    return small_power_terms(a, b, p, per_xy);
}

// ---- I_x(a, b) by its methods --------------------------------------------------
// Each takes the point, and whether the complement (upper) is wanted.

// The power series
//   I_x(a, b) = x^a / (a B(a, b)) (1 + a sum_{j>=1} (1-b)(2-b)...(j-b)/j! x^j/(a+j))
// for x <= 0.7 with b <= 1 or b x <= 3/2: its terms fall at least as fast
// as x^j (or (b x)^j / j!), at most 300.  For a >= 1 the factor in front
// is the power terms over a y^b (y^b is then at least 0.07).  For a < 1 it
// is x^a e^K, K = ln(1 + a sum) - ln(a B(a, b)); a complement near 0 (I
// near 1, as small a makes it) is -expm1(ln I) with ln(a B(a, b)) taken as
// ln Gamma(1 + a) + ln(Gamma(b)/Gamma(a + b)), each to about 2^-53 of a,
// so that it keeps its relative precision; so too below a = 0.01, where
// ln a and ln B(a, b) would cancel.
double power_series(double a, double b, point p, bool upper) {
    const double x = p.x.hi;
    double term = 1.0, sum = 0.0;
    for (int j = 1; j <= 300; ++j) {
        const double jd = static_cast<double>(j);
        term = term * ((jd - b) / jd) * x;
        const double next = term / (a + jd);
        sum += next;
        if (std::fabs(next) <= 0x1p-56 * std::fabs(sum)) break;
    }
    double value = 0.0;
    if (a >= 1.0) {
        const double yb = draw_pow(p.y.hi, b) * draw_exp(b * (p.y.lo / p.y.hi));
        value = power_terms(a, b, p) / (a * yb) * (1.0 + a * sum);
    } else {
        const double log_x = draw_log(x), series = log1p(a * sum) + a * (p.x.lo / x);
        double k = series - (draw_log(a) + lbeta(a, b));
        if (a < 0.01 || (upper && a * log_x + k > -0.6931471805599453)) {
            k = (series - lgamma_1p(a)) - log_gamma_ratio(a, b);
        }
        if (upper && a * log_x + k > -0.6931471805599453) return -expm1(a * log_x + k);
        value = draw_pow(x, a) * draw_exp(k);
    }
    return upper ? 1.0 - value : value;
}

// DiDonato and Morris's continued fraction (their BFRAC) for x at most the
// mean, lambda = a - (a + b) x >= 0:
//   I_x(a, b) = x^a y^b / B(a, b) * r,  r = lim A_n / B_n,
// A and B by the three-term recurrence with alpha_n and beta_n written in
// lambda and y, so that x near 1 with a large cancels nothing (the classic
// fraction's terms there are 1 - x (1 + O(1/a)) apart from 0).  Rescaled at
// each step; it stops once a step moves r by at most 2^-52 of it (at most
// 10000 steps).
double fraction(double a, double b, point p, double lambda) {
    const double x = p.x.hi, y = p.y.hi;
    const double c = lambda + 1.0, c0 = b / a, c1 = 1.0 / a + 1.0, yp1 = y + 1.0;
    double n = 0.0, q = 1.0, s = a + 1.0, an = 0.0, bn = 1.0, anp1 = 1.0, bnp1 = c / c1;
    double r = c1 / c;
    for (int i = 0; i < 10000; ++i) {
        n += 1.0;
        const double t = n / a, w = n * (b - n) * x, e = a / s;
        const double alpha = q * (q + c0) * e * e * (w * x);
        const double beta = n + w / s + (t + 1.0) / (c1 + t + t) * (c + n * yp1);
        q = t + 1.0;
        s += 2.0;
        const double a_next = alpha * an + beta * anp1, b_next = alpha * bn + beta * bnp1;
        an = anp1;
        bn = bnp1;
        const double previous = r;
        r = a_next / b_next;
        if (std::fabs(r - previous) <= 0x1p-52 * r) break;
        an = an / b_next;
        bn = bn / b_next;
        anp1 = r;
        bnp1 = 1.0;
    }
    return r;
}

double from_fraction(double a, double b, point p, double lambda, bool upper) {
    const double value = power_terms(a, b, p) * fraction(a, b, p, lambda);
    return upper ? 1.0 - value : value;
}

// Temme's uniform asymptotic expansion for a, b > 100 and x at most the
// mean a / (a + b), as DiDonato and Morris's BASYM evaluates it:
//   I_x(a, b) = (2/sqrt(pi)) e^-(se(a) + se(b) - se(a + b)) e^-f
//               (J0 + sum_n d_n w0^n J_n),   f = D(a, c x) + D(b, c y),
// with J0 e^-f = (sqrt(pi)/4) erfc(sqrt f), the J_n by their recurrence
// from it and the d_n from the recurrences of the coefficients a0, b0, c;
// ten pairs of terms (w0 <= 1/10).  The rounding of sqrt f is put back
// through erfc's log-derivative, about -(2 z + 1/z).
constexpr double e0 = 1.1283791670955126;   // 2 / sqrt(pi)
constexpr double e1 = 0.35355339059327376;  // 2^(-3/2)
constexpr int asymptotic_terms = 20;

double asymptotic(double a, double b, point p, bool upper) {
    const dd c = ddm::two_sum(a, b);
    const dd f = ddm::add(deviance(a, ddm::mul(c, p.x)), deviance(b, ddm::mul(c, p.y)));
    const double t = exp_dd(negated(f));
    if (t == 0.0) return upper ? 1.0 : 0.0;
    const double z0 = std::sqrt(f.hi);
    const dd square = ddm::two_product(z0, z0);
    const double residual = ((f.hi - square.hi) - square.lo) + f.lo;
    const double erfc_z0 = f.hi > 0.0 ? erfc(z0) * (1.0 - residual * (1.0 + 0.5 / f.hi)) : 1.0;
    const double z = z0 / e1 * 0.5, z2 = f.hi + f.hi;
    const bool a_smaller = a < b;
    const double h = a_smaller ? a / b : b / a;
    const double r0 = 1.0 / (h + 1.0), r1 = (b - a) / (a_smaller ? b : a);
    const double w0 = 1.0 / std::sqrt((a_smaller ? a : b) * (h + 1.0));
    double a0[asymptotic_terms + 1], b0[asymptotic_terms + 1], cn[asymptotic_terms + 1],
        dn[asymptotic_terms + 1];
    a0[0] = r1 * (2.0 / 3.0);
    cn[0] = -0.5 * a0[0];
    dn[0] = -cn[0];
    double j0 = 0.5 / e0 * erfc_z0, j1 = e1 * t;  // J0 e^-f and J1 e^-f
    double sum = j0 + dn[0] * w0 * j1;
    double s = 1.0, hn = 1.0, w = w0, znm1 = z, zn = z2;
    for (int n = 2; n <= asymptotic_terms; n += 2) {
        const double nd = static_cast<double>(n);
        hn = hn * (h * h);
        a0[n - 1] = 2.0 * r0 * (h * hn + 1.0) / (nd + 2.0);
        s += hn;
        a0[n] = 2.0 * r1 * s / (nd + 3.0);
        for (int i = n; i <= n + 1; ++i) {
            const double r = -0.5 * static_cast<double>(i + 1);
            b0[0] = r * a0[0];
            for (int m = 2; m <= i; ++m) {
                double bsum = 0.0;
                for (int j = 1; j <= m - 1; ++j) {
                    bsum +=
                        (static_cast<double>(j) * r - static_cast<double>(m - j)) * a0[j - 1] * b0[m - j - 1];
                }
                b0[m - 1] = r * a0[m - 1] + bsum / static_cast<double>(m);
            }
            cn[i - 1] = b0[i - 1] / static_cast<double>(i + 1);
            double dsum = 0.0;
            for (int j = 1; j <= i - 1; ++j) dsum += dn[i - j - 1] * cn[j - 1];
            dn[i - 1] = -(dsum + cn[i - 1]);
        }
        j0 = e1 * znm1 * t + (nd - 1.0) * j0;
        j1 = e1 * zn * t + nd * j1;
        znm1 = z2 * znm1;
        zn = z2 * zn;
        w = w * w0;
        const double t0 = dn[n - 1] * w * j0;
        w = w * w0;
        const double t1 = dn[n] * w * j1;
        sum += t0 + t1;
        if (std::fabs(t0) + std::fabs(t1) <= 0x1p-53 * sum) break;
    }
    const double u = draw_exp(-((stirling(a) + stirling(b)) - stirling(c.hi)));
    const double value = e0 * u * sum;
    return upper ? 1.0 - value : value;
}

// I_x(a, b) at an interior point, or its complement: the method and the
// side it is computed on.
double incomplete_beta(double a, double b, point p, bool upper) {
    const double x = p.x.hi, y = p.y.hi;
    if (x == 0.0 || y == 0.0) return (x == 0.0) == upper ? 1.0 : 0.0;
    if (x <= 0.7 && (b <= 1.0 || b * x <= 1.5)) return power_series(a, b, p, upper);
    if (y <= 0.7 && (a <= 1.0 || a * y <= 1.5)) return power_series(b, a, mirrored(p), !upper);
    const dd c = ddm::two_sum(a, b);
    const double lambda = ddm::add(negated(ddm::mul(c, p.x)), a).hi;  // a - (a + b) x
    const double smaller = a < b ? a : b;
    if (smaller > 100.0 && std::fabs(lambda) <= 0.03 * smaller) {
        return lambda >= 0.0 ? asymptotic(a, b, p, upper) : asymptotic(b, a, mirrored(p), !upper);
    }
    if (lambda >= 0.0) return from_fraction(a, b, p, lambda, upper);
    return from_fraction(b, a, mirrored(p), -lambda, !upper);
}

double beta_at(double a, double b, double x, bool upper) {
    if (!parameters_ok(a, b) || !(x >= 0.0 && x <= 1.0)) return nan;
    if (x == 0.0) return upper ? 1.0 : 0.0;
    if (x == 1.0) return upper ? 0.0 : 1.0;
    return incomplete_beta(a, b, at_x(x), upper);
}

// ---- The inverse -------------------------------------------------------------

bool before(point p, point q) { return ddm::less(p.x, q.x); }

// A point between lo and hi: in the smaller of x and y, halfway, or
// geometrically where the ends differ by more than a factor 4 (squaring the
// upper end where the lower is 0), so that a bracket spanning many decades
// closes in a few dozen steps.
double between_values(double lo, double hi) {
    if (lo == 0.0) return hi * hi > 0.0 ? hi * hi : 0.5 * hi;
    if (hi > 4.0 * lo) return std::sqrt(lo) * std::sqrt(hi);
    return 0.5 * (lo + hi);
}

point between(point lo, point hi) {
    if (hi.x.hi <= 0.5) return at_x(between_values(lo.x.hi, hi.x.hi));
    if (lo.x.hi >= 0.5) return at_y(between_values(hi.y.hi, lo.y.hi));
    return at_x(0.5);
}

// The starting point for I_x(a, b) = target <= 1/2.  For a, b >= 1
// Abramowitz and Stegun 26.5.22: x = a / (a + b e^(2w)) with
//   w = z sqrt(h + l) / h - (1/(2b-1) - 1/(2a-1)) (l + 5/6 - 2/(3h)),
//   h = 2 / (1/(2a-1) + 1/(2b-1)), l = (z^2 - 3) / 6,
// z the normal's upper quantile of the target.  Otherwise the tails'
// power forms I ~ x^a / (a B(a, b)) and 1 - I ~ y^b / (b B(a, b)), scaled
// so that they meet.
point initial_guess(double a, double b, double target) {
    if (a >= 1.0 && b >= 1.0) {
        const double z = -sampling_normal_quantile(target);
        const double l = (z * z - 3.0) / 6.0;
        const double ra = 1.0 / (2.0 * a - 1.0), rb = 1.0 / (2.0 * b - 1.0);
        const double h = 2.0 / (ra + rb);
        const double w = z * std::sqrt(h + l) / h - (rb - ra) * (l + 5.0 / 6.0 - 2.0 / (3.0 * h));
        const double log_ratio = draw_log(b / a) + 2.0 * w;  // ln(b e^(2w) / a)
        if (log_ratio > 0.0) return at_x(1.0 / (1.0 + draw_exp(log_ratio)));
        const double e = draw_exp(log_ratio);
        return at_y(e / (1.0 + e));
    }
    const double c = a + b;
    const double t = draw_exp(a * draw_log(a / c)) / a, u = draw_exp(b * draw_log(b / c)) / b;
    const double w = t + u;
    if (target < t / w) return at_x(draw_exp((draw_log(a * w) + draw_log(target)) / a));
    return at_y(draw_exp((draw_log(b * w) + log1p(-target)) / b));
}

// The Halley step, in x, for g = ln(I / target) at p, I = value there:
// g' = I'/I with I' = x^(a-1) y^(b-1) / B(a, b), and g''/g' =
// (a - 1)/x - (b - 1)/y - g'.  NaN where it cannot be taken.
double halley_step(double a, double b, point p, double value, double target) {
    const double x = p.x.hi, y = p.y.hi;
    const double difference = value - target;
    const double g = std::fabs(difference) < 0.5 * target ? log1p(difference / target)
                                                          : draw_log(value) - draw_log(target);
    const double terms = power_terms(a, b, p);
    if (!(terms > 0.0 && value > 0.0)) return nan;
    const double newton = g * (value / terms) * x * y;
    const double bend = 1.0 - 0.5 * (((a - 1.0) * (newton / x) - (b - 1.0) * (newton / y)) - g);
    return bend >= 0.5 && bend <= 2.0 ? newton / bend : newton;
}

point stepped(point p, double step) { return p.x.hi <= 0.5 ? at_x(p.x.hi - step) : at_y(p.y.hi + step); }

// The point where I_x(a, b) = target, 0 < target <= 1/2.
point solve_lower(double a, double b, double target) {
    point lo = at_x(0.0), hi = at_y(0.0), p = initial_guess(a, b, target);
    if (!(before(lo, p) && before(p, hi))) p = at_x(0.5);
    for (int i = 0; i < 100; ++i) {
        const double value = incomplete_beta(a, b, p, false);
        if (value == target) return p;
        if (value < target) {
            lo = p;
        } else {
            hi = p;
        }
        const double step = halley_step(a, b, p, value, target);
        const bool small = std::fabs(step) <= 0x1p-45 * (p.x.hi <= 0.5 ? p.x.hi : p.y.hi);
        point next = stepped(p, step);
        const bool inside = step == step && before(lo, next) && before(next, hi);
        if (!inside && small) return p;  // a last step just past the bracket's end: p is as close
        if (!inside) next = between(lo, hi);
        if (!(before(lo, next) && before(next, hi))) return p;  // the bracket is closed
        p = next;
        if (small) return p;
    }
    return p;
}

// The point where I_x(a, b) = p and 1 - I_x(a, b) = q: solved on the side
// whose target is at most 1/2, where the caller's value is exact (p, or
// q = 1 - p for p > 1/2).
point inverse(double a, double b, double p, double q) {
    if (p <= 0.5) return solve_lower(a, b, p);
    return mirrored(solve_lower(b, a, q));
}

double inverse_at(double a, double b, double p, double q, double *one_minus_x) {
    point r{{nan, 0.0}, {nan, 0.0}};
    if (parameters_ok(a, b) && p >= 0.0 && p <= 1.0 && q >= 0.0 && q <= 1.0) {
        r = p == 0.0 ? at_x(0.0) : q == 0.0 ? at_y(0.0) : inverse(a, b, p, q);
    }
    if (one_minus_x != nullptr) *one_minus_x = r.y.hi;
    return r.x.hi;
}

// ---- Student's t ---------------------------------------------------------------

// x = dof / (dof + t^2) and y = t^2 / (dof + t^2) from the exact square,
// for |t| up to 2^400.
constexpr double student_far = 0x1p400;

point student_point(double dof, double t) {
    const double s = std::fabs(t);
    const dd square = ddm::two_product(s, s);
    const dd sum = ddm::add(square, dof);
    return {ddm::div(dd{dof, 0.0}, sum), ddm::div(square, sum)};
}

// Beyond |t| = 2^400, where t^2 has no room and x may leave the doubles,
// x = dof / t^2 to within 2^-700 of itself, carried as its log, and
// I_x(a, 1/2) is its power series' leading term x^a / (a B(a, 1/2)) to
// within x: e^(a ln x - ln a - ln B(a, 1/2)).
dd student_far_log_x(double dof, double t) {
    return ddm::sub(log_dd(dof), ddm::mul(log_dd(std::fabs(t)), 2.0));
}

double student_far_tail(double a, dd log_x) {
    return exp_dd(ddm::add(ddm::mul(log_x, a), -(draw_log(a) + lbeta(a, 0.5))));
}

bool student_is_normal(double dof) { return dof >= normal_dof; }

}  // namespace

// ---- The functions of probability_functions.h ---------------------------------------------------

double lbeta(double a, double b) {
    if (!(a > 0.0 && b > 0.0)) return nan;  // NaN too
    const double lo = a < b ? a : b, hi = a < b ? b : a;
    if (hi == inf) return -inf;
    if (hi <= series_from) {
        // Directly, unless the terms cancel to below an eighth of the largest.
        const double lg_lo = lgamma(lo), lg_hi = lgamma(hi), lg_c = lgamma(lo + hi);
        const double direct = (lg_lo - lg_c) + lg_hi;
        const double largest = std::fmax(std::fabs(lg_lo), std::fmax(std::fabs(lg_hi), std::fabs(lg_c)));
        if (std::fabs(direct) >= 0.125 * largest) return direct;
    }
    if (lo <= series_from) return lgamma(lo) + log_gamma_ratio(lo, hi);
    // Both large: ln(2 pi)/2 - ln(c)/2 + (lo - 1/2) ln(lo/c) - (hi - 1/2) ln(1 + lo/hi)
    // + se(lo) + se(hi) - se(c), every term of one sign.
    const double c = lo + hi;
    return ((half_log_2pi - 0.5 * draw_log(c)) +
            ((lo - 0.5) * draw_log(lo / c) - (hi - 0.5) * log1p(lo / hi))) +
           ((stirling(lo) + stirling(hi)) - stirling(c));
}

double beta_inc(double a, double b, double x) { return beta_at(a, b, x, false); }

double beta_inc_c(double a, double b, double x) { return beta_at(a, b, x, true); }

double beta_inc_inv(double a, double b, double p, double *one_minus_x) {
    return inverse_at(a, b, p, 1.0 - p, one_minus_x);
}

double beta_inc_c_inv(double a, double b, double q, double *one_minus_x) {
    return inverse_at(a, b, 1.0 - q, q, one_minus_x);
}

double beta_density(double a, double b, double x) {
    if (!parameters_ok(a, b) || !(x >= 0.0 && x <= 1.0)) return nan;
    // At an end the density is 0, +inf, or 1/B(1, b) = b (1/B(a, 1) = a).
    if (x == 0.0) return a < 1.0 ? inf : a == 1.0 ? b : 0.0;
    if (x == 1.0) return b < 1.0 ? inf : b == 1.0 ? a : 0.0;
    return power_terms(a, b, at_x(x), true);
}

// C(n, k) p^k q^(n-k) = x^k y^(n-k) / B(k, n - k) * n / (k (n - k)) at
// x = p: the power terms with c = n exact; the ends as powers of the exact
// q = 1 - p.  A whole k outside [0, n] has mass 0.
double binomial_mass(double k, double n, double p) {
    if (binomial_is_bad(n, p) || !(std::floor(k) == k)) return nan;
    if (k < 0.0 || k > n) return 0.0;
    if (p == 0.0 || p == 1.0) return k == (p == 0.0 ? 0.0 : n) ? 1.0 : 0.0;
    const point at = at_x(p);
    if (k == 0.0) return draw_pow(at.y.hi, n) * draw_exp(n * (at.y.lo / at.y.hi));
    if (k == n) return draw_pow(p, n);
    const double rest = n - k;
    return power_terms(k, rest, at) * (n / k / rest);
}

double student_t_cdf(double dof, double t) {
    if (!(dof > 0.0) || t != t) return nan;
    if (student_is_normal(dof)) return normal_cdf(t);
    if (t == 0.0) return 0.5;
    if (std::fabs(t) == inf) return t < 0.0 ? 0.0 : 1.0;
    // P(T <= -|t|) = I_x(dof/2, 1/2) / 2; above 0, 1/2 plus half the complement.
    const double a = 0.5 * dof;
    if (std::fabs(t) > student_far) {
        const double below = 0.5 * student_far_tail(a, student_far_log_x(dof, t));
        return t < 0.0 ? below : 1.0 - below;
    }
    const point p = student_point(dof, t);
    if (t < 0.0) return 0.5 * incomplete_beta(a, 0.5, p, false);
    return 0.5 + 0.5 * incomplete_beta(a, 0.5, p, true);
}

double student_t_sf(double dof, double t) { return student_t_cdf(dof, -t); }

// x^((dof+1)/2) / (sqrt(dof) B(dof/2, 1/2)), which is the power terms
// x^(dof/2) y^(1/2) / B(dof/2, 1/2) over |t|; near 0, where y would leave
// the doubles, its value at 0 (it differs by under 2^-61).
double student_t_pdf(double dof, double t) {
    if (!(dof > 0.0) || t != t) return nan;
    if (student_is_normal(dof)) return normal_pdf(t);
    if (std::fabs(t) == inf) return 0.0;
    const double a = 0.5 * dof;
    if ((dof + 1.0) * (t * t / dof) < 0x1p-60) return draw_exp(-lbeta(a, 0.5)) / std::sqrt(dof);
    if (std::fabs(t) > student_far) {  // x^(a + 1/2) / (sqrt(dof) B(a, 1/2)) from ln x
        const dd log_x = student_far_log_x(dof, t);
        return exp_dd(ddm::add(ddm::mul(log_x, a + 0.5), -(0.5 * draw_log(dof) + lbeta(a, 0.5))));
    }
    return power_terms(a, 0.5, student_point(dof, t)) / std::fabs(t);
}

// |t| = sqrt(dof y / x) with I_x(dof/2, 1/2) = 2 min(p, 1 - p): the
// inverse's 1 - x keeps t's precision near p = 1/2.  Where the tail's
// leading term puts x below 2^-1000 (|t| beyond about 2^500 sqrt(dof),
// +-inf in doubles for dof up to 1), that term inverted instead:
// ln x = (ln(2 tail) + ln a + ln B(a, 1/2)) / a and |t| = sqrt(dof / x).
double student_t_quantile(double dof, double p) {
    if (!(dof > 0.0) || !(p >= 0.0 && p <= 1.0)) return nan;
    if (student_is_normal(dof)) return sampling_normal_quantile(p);
    if (p == 0.0 || p == 1.0) return p == 0.0 ? -inf : inf;
    if (p == 0.5) return 0.0;
    const double tail = p < 0.5 ? p : 1.0 - p;  // 1 - p exact for p > 1/2
    const double a = 0.5 * dof, target = 2.0 * tail;
    const double log_x = (draw_log(target) + (draw_log(a) + lbeta(a, 0.5))) / a;
    double t = 0.0;
    if (log_x < -693.0) {
        t = draw_exp(0.5 * (draw_log(dof) - log_x));
    } else {
        double y = 0.0;
        const double x = beta_inc_inv(a, 0.5, target, &y);
        t = std::sqrt(dof) * (std::sqrt(y) / std::sqrt(x));
    }
    return p < 0.5 ? -t : t;
}

}  // namespace sampling::math
