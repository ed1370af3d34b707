// gamma_functions.cpp - the log-gamma and the regularized incomplete gamma
// functions with their inverses, the gamma density and the Poisson mass.
//
// Every operation is one IEEE-754 binary64 operation in the order written
// (the build forbids fused multiply-adds and reassociation), and the only
// transcendental functions are draw_math.h's log and exp, so the results are
// the same bits on every IEEE-754 machine.
#include <cmath>
#include <limits>

#include "sampling/math/double_double.h"
#include "sampling/math/draw_math.h"
#include "sampling/math/shared_terms.h"
#include "sampling/math/probability_functions.h"
#include "sampling/summaries.h"

namespace sampling::math {
namespace {

using detail::dd;
namespace ddm = sampling::detail;
using series::polynomial;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

constexpr double half_log_2pi = 0.91893853320467274178;  // log(2 pi) / 2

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

// ---- The incomplete gamma functions -------------------------------------------
// The prefactor x^a e^-x / Gamma(a) = sqrt(a / (2 pi)) e^-(a mu + S(a)), with
// mu = lambda - 1 - log lambda for lambda = x / a and S(a) Stirling's
// correction lgamma(a) - ((a - 1/2) log a - a + log(2 pi) / 2).  a mu is
// carried in double-double: where it nears 700 (values near 1e-300) a
// relative error of 2^-53 in it would cost 1e-13 in the result.  With
// d = lambda - 1 and s = d / (2 + d), mu = d s - 2 s^3 (1/3 + s^2/5 + ...)
// for -2/3 <= d <= 2 (|s| <= 1/2), so the small mu near lambda = 1 keeps its
// relative accuracy; elsewhere a mu = (x - a) - a log(lambda), the log in
// double-double.
//
// P(a, x) and Q(a, x), each computed directly where it is the smaller:
//  - a < 1, x <= 1.5: P = x^a / Gamma(1 + a) (1 + a sum_(n>=1) (-x)^n / (n! (a + n)))
//    and Q = -expm1(v) - e^v a sum(...), v = a log x - lgamma(1 + a);
//  - a >= 100 and |x / a - 1| <= 0.3: Temme's uniform expansion,
//    Q = erfc(eta sqrt(a / 2)) / 2 + e^(-a eta^2 / 2) / sqrt(2 pi a) sum_k C_k(eta) a^-k,
//    eta = sign(x - a) sqrt(2 mu), the C_k (k <= 7) as Taylor series in eta
//    (20 terms; |eta| <= 0.35 here) whose exact rational coefficients follow
//    from C_0 = 1 / (lambda - 1) - 1 / eta and C_k = C_(k-1)' / eta +
//    (-1)^k g_k / (lambda - 1), g_k the coefficients of Gamma(a)'s Stirling
//    series (truncation below 2^-60 from a = 100; tests/scripts/
//    gamma_functions_reference.py --temme writes them).  The erfc is the normal
//    tail e^(-a mu) R(eta sqrt a) / sqrt(2 pi), its exponential from the
//    double-double a mu;
//  - x < a: the series P = x^a e^-x / Gamma(a + 1) sum x^n / ((a + 1)...(a + n));
//  - x >= a: Legendre's continued fraction for Q, by the modified Lentz method;
// the other as 1 minus it (never below 0.13 there).  The series and the
// fraction stop when a term changes the sum by under 2^-56, or at 2000 steps.
constexpr double mu_series[24] = {
    0.33333333333333331, 0.20000000000000001, 0.14285714285714285, 0.1111111111111111,
    0.090909090909090912, 0.076923076923076927, 0.066666666666666666, 0.058823529411764705,
    0.052631578947368418, 0.047619047619047616, 0.043478260869565216, 0.040000000000000001,
    0.037037037037037035, 0.034482758620689655, 0.032258064516129031, 0.030303030303030304,
    0.028571428571428571, 0.027027027027027029, 0.025641025641025640, 0.024390243902439025,
    0.023255813953488372, 0.022222222222222223, 0.021276595744680851, 0.020408163265306121};
constexpr double temme_from = 100.0, temme_width = 0.3;
constexpr int temme_orders = 8, temme_terms = 20;
constexpr double temme_c[temme_orders][temme_terms] = {
    {-0.33333333333333331, 0.083333333333333329, -0.014814814814814815, 0.0011574074074074073,
     0.00035273368606701942, -0.0001787551440329218, 3.9192631785224377e-05, -2.185448510679992e-06,
     -1.85406221071516e-06, 8.2967113409530865e-07, -1.7665952736826078e-07, 6.7078535434014984e-09,
     1.0261809784240309e-08, -4.3820360184533529e-09, 9.1476995822367902e-10, -2.5514193994946248e-11,
     -5.8307721325504256e-11, 2.4361948020667415e-11, -5.0276692801141755e-12, 1.1004392031956135e-13},
    {-0.0018518518518518519, -0.003472222222222222, 0.0026455026455026454, -0.00099022633744855963,
     0.00020576131687242798, -4.018775720164609e-07, -1.8098550334489977e-05, 7.6491609160811098e-06,
     -1.6120900894563446e-06, 4.647127802807434e-09, 1.3786334469157209e-07, -5.7525456035177047e-08,
     1.1951628599778148e-08, -1.7543241719747647e-11, -1.0091543710600413e-09, 4.1627929918425828e-10,
     -8.5639070264929801e-11, 6.0672151016047582e-14, 7.1624989648114856e-12, -2.9331866437714371e-12},
    {0.0041335978835978834, -0.0026813271604938273, 0.0007716049382716049, 2.0093878600823047e-06,
     -0.0001073665322636516, 5.2923448829120125e-05, -1.2760635188618728e-05, 3.4235787340961378e-08,
     1.3721957309062934e-06, -6.2989921383800548e-07, 1.4280614206064242e-07, -2.0477098421990866e-10,
     -1.409252991086752e-08, 6.2289740849220218e-09, -1.3670488396617114e-09, 9.428356159014678e-13,
     1.2872252400089318e-10, -5.5645956134363323e-11, 1.1975935546366981e-11, -4.1689782251838634e-15},
    {0.00064943415637860077, 0.00022947209362139917, -0.0004691894943952557, 0.00026772063206283885,
     -7.5618016718839766e-05, -2.3965051138672968e-07, 1.1082654115347302e-05, -5.6749528269915965e-06,
     1.4230900732435883e-06, -2.7861080291528143e-11, -1.6958404091930278e-07, 8.0994649053880827e-08,
     -1.9111168485973655e-08, 2.3928620439808118e-12, 2.0620131815488797e-09, -9.460496661855133e-10,
     2.1541049775774907e-10, -1.388823336813903e-14, -2.1894761681963938e-11, 9.7909989511716844e-12},
    {-0.00086188829091671173, 0.00078403922172006662, -0.00029907248030319018, -1.4638452578843418e-06,
     6.6414982154651219e-05, -3.9683650471794347e-05, 1.1375726970678419e-05, 2.5074972262375329e-10,
     -1.6954149536558305e-06, 8.9075075322053094e-07, -2.2929348340008049e-07, 2.9567941375440492e-11,
     2.8865829742708783e-08, -1.4189739437803219e-08, 3.4463580499464896e-09, -2.3024517174528067e-13,
     -3.9409233028046403e-10, 1.8602338968504501e-10, -4.3563230050566177e-11, 1.278600101629623e-15},
    {-0.00033679855336635813, -6.9728137583658571e-05, 0.00027727532449593918, -0.00019932570516188847,
     6.797780477937208e-05, 1.4190629206439671e-07, -1.3594048189768693e-05, 8.018470256334202e-06,
     -2.2914811765080952e-06, -3.2524735512984538e-10, 3.4652846491085265e-07, -1.8447187191171344e-07,
     4.8240967037894184e-08, -1.7989466721743514e-14, -6.3061945000135231e-09, 3.1624176287745678e-09,
     -7.8409242536974288e-10, 5.1926791652540408e-15, 0, 0},
    {0.00053130793646399225, -0.00059216643735369393, 0.0002708782096718045, 7.9023532326603281e-07,
     -8.1539693675619691e-05, 5.6116827531062497e-05, -1.8329116582843375e-05, -3.0796134506033047e-09,
     3.4651553688036091e-06, -2.0291327396058603e-06, 5.7887928631490039e-07, 2.3386306738266568e-13,
     -8.828600746330484e-08, 4.7435958880408125e-08, -1.2545415020710383e-08, 8.6496488580102926e-14,
     0, 0, 0, 0},
    {0.00034436760689237765, 5.1717909082605919e-05, -0.00033493161081142234, 0.00028126951547632369,
     -0.00010976582244684731, -1.2741009095484485e-07, 2.7744451511563645e-05, -1.8263488805711332e-05,
     5.7876949497350525e-06, 4.9387589339362701e-10, -1.0595367014026043e-06, 6.1667143761104078e-07,
     -1.7562973359060463e-07, -1.2974473287015439e-12, 0, 0, 0, 0, 0, 0},
};
constexpr double small_a_x_end = 1.5;
constexpr int most_steps = 2000;
constexpr double step_tolerance = 0x1p-56;
constexpr double negligible_exponent = 1400.0;  // e^-1400: far below every double
constexpr double inv_2pi = 0.15915494309189533577;
constexpr double inv_sqrt_2pi = 0.39894228040143267794;

// lgamma(2 + t) for |t| <= 1/2.
double lgamma2(double t) { return t * polynomial(lgamma2_series, t); }

// lgamma(x) - ((x - 1/2) log x - x + log(2 pi) / 2), for x >= 10.
double stirling_correction(double x) {
    const double r = 1.0 / x;
    return r * polynomial(stirling_series, r * r);
}


// lgamma(1 + t) for -1/2 <= t <= 3/2, from t itself (exact).
double lgamma1p(double t) { return t <= 0.5 ? lgamma2(t) - log1p(t) : lgamma2(t - 1.0); }

// Stirling's correction S(a) for every a > 0: the series from 10 up, below
// it lgamma less the rest (an absolute error near 1e-16, which is what the
// prefactor's exponent needs).
double stirling(double a) {
    if (a >= stirling_from) return stirling_correction(a);
    return lgamma(a) - ((a - 0.5) * draw_log(a) - a + half_log_2pi);
}

// lambda - 1 - log lambda for lambda = x / a, times a, in double-double,
// and d = lambda - 1 (rounded) to choose the method by.
struct deviation {
    dd a_mu;
    double d;
};

deviation gamma_deviation(double a, double x) {
    const dd lambda = ddm::div(dd{x, 0.0}, a);
    const dd d = ddm::add(lambda, -1.0);
    if (d.hi >= -2.0 / 3.0 && d.hi <= 2.0) {
        const dd s = ddm::div(d, ddm::add(d, 2.0));
        const double z = s.hi * s.hi;
        const double rest = 2.0 * s.hi * z * polynomial(mu_series, z);
        return {ddm::mul(ddm::add(ddm::mul(d, s), -rest), a), d.hi};
    }
    const dd a_log = ddm::mul(terms::log_extended(lambda), a);
    return {ddm::sub(ddm::two_sum(x, -a), a_log), d.hi};
}

// e^-e c / divisor for e = hi + lo >= 0 (0 where negligible), the power of
// two of e^-e and of the divisor kept apart until the end.
double exp_negated_times(dd e, double c, double divisor = 1.0) {
    if (e.hi > negligible_exponent) return 0.0;
    const terms::scaled v = terms::exp_scaled(dd{-e.hi, -e.lo});
    int k = 0;
    const double mantissa = std::frexp(divisor, &k);
    return std::ldexp(ddm::mul(v.m, c).hi / mantissa, v.k - k);
}

// x^a e^-x / Gamma(a) / divisor.
double gamma_prefactor(double a, const deviation &dev, double divisor = 1.0) {
    return exp_negated_times(ddm::add(dev.a_mu, stirling(a)), std::sqrt(a * inv_2pi), divisor);
}

struct tails {
    double p, q;
};

tails complement_of_p(double p) { return {p, 1.0 - p}; }
tails complement_of_q(double q) { return {1.0 - q, q}; }

// a < 1, x <= 1.5.
tails small_a(double a, double x) {
    double term = 1.0, sum = 0.0;  // sum_(n>=1) (-x)^n / (n! (a + n))
    for (int n = 1; n <= most_steps; ++n) {
        term *= -x / n;
        const double add = term / (a + n);
        sum += add;
        if (std::fabs(add) <= step_tolerance * std::fabs(sum)) break;
    }
    const dd v = ddm::add(ddm::mul(terms::log_extended(dd{x, 0.0}), a), -lgamma1p(a));
    const double power = exp_negated_times(dd{-v.hi, -v.lo}, 1.0);  // x^a / Gamma(1 + a)
    const double g = expm1(v.hi);
    return {power * (1.0 + a * sum), -(g + power * (a * sum))};
}

// sum_k C_k(eta) a^-k.
double temme_sum(double a, double eta) {
    const double r = 1.0 / a;
    double s = 0.0;
    for (int k = temme_orders - 1; k >= 0; --k) s = s * r + polynomial(temme_c[k], eta);
    return s;
}

// a >= 100, |x / a - 1| <= 0.3.
tails temme(double a, const deviation &dev) {
    const double eta = std::copysign(std::sqrt(2.0 * dev.a_mu.hi / a), dev.d);
    const double root_a = std::sqrt(a), w = eta * root_a;
    const double correction = temme_sum(a, eta) / root_a;
    if (std::fabs(w) < 0.5) {
        const double c = exp_negated_times(dev.a_mu, inv_sqrt_2pi * correction);
        return {normal_cdf(w) - c, normal_sf(w) + c};
    }
    // The smaller tail: e^(-a mu) (R(|w|) +- correction) / sqrt(2 pi).
    const double r = terms::mills_ratio(std::fabs(w)).hi;
    const double bracket = w > 0.0 ? r + correction : r - correction;
    const double small = exp_negated_times(dev.a_mu, inv_sqrt_2pi * bracket);
    return w > 0.0 ? complement_of_q(small) : complement_of_p(small);
}

// x < a: the series for P.
double p_series(double a, double x, double prefactor) {
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= most_steps; ++n) {
        term *= x / (a + n);
        sum += term;
        if (term <= step_tolerance * sum) break;
    }
    return prefactor / a * sum;
}

// x >= a: the continued fraction for Q,
// Q = prefactor / (x + 1 - a - 1 (1 - a) / (x + 3 - a - 2 (2 - a) / (x + 5 - a - ...))).
double q_fraction(double a, double x, double prefactor) {
    constexpr double tiny = 0x1p-1000;
    double b = x + 1.0 - a, c = 1.0 / tiny, d = 1.0 / b, h = d;
    for (int n = 1; n <= most_steps; ++n) {
        const double an = -n * (n - a);
        b += 2.0;
        d = an * d + b;
        if (std::fabs(d) < tiny) d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1.0) <= step_tolerance) break;
    }
    return prefactor * h;
}

// P and Q for a > 0 finite and x > 0 finite.
tails gamma_tails(double a, double x) {
    if (a < 1.0 && x <= small_a_x_end) return small_a(a, x);
    const deviation dev = gamma_deviation(a, x);
    if (a >= temme_from && std::fabs(dev.d) <= temme_width) return temme(a, dev);
    const double prefactor = gamma_prefactor(a, dev);
    if (x < a) return complement_of_p(p_series(a, x, prefactor));
    return complement_of_q(q_fraction(a, x, prefactor));
}

// P and Q over the whole domain: NaN outside it, the ends exactly.
tails gamma_pq(double a, double x) {
    if (!(a > 0.0 && a < inf && x >= 0.0)) return {nan, nan};
    if (x == 0.0) return {0.0, 1.0};
    if (x == inf) return {1.0, 0.0};
    return gamma_tails(a, x);
}

// ---- The inverses -------------------------------------------------------------
// The root of P(a, x) = t (lower) or Q(a, x) = t, t in (0, 1/2]: the smaller
// tail is the one solved for.  First guesses: Wilson and Hilferty's cube,
// x = a (1 - 1/(9a) + z / (3 sqrt a))^3 with z the normal quantile, for a >= 1;
// near 0, P(a, x) <= x^a / Gamma(a + 1), so (t Gamma(a + 1))^(1/a) is a
// lower bound of the root, and the root itself where it is tiny; far up,
// Q(a, x) ~ x^(a-1) e^-x / Gamma(a).  Then Newton's steps on
// log(value / t), nearly straight in x in the tails, inside the bracket the
// values have shown (a step that leaves it takes the secant between the
// bracket's ends instead, or bisects it geometrically); at most 64 steps,
// stopping when a step or the bracket is under 2^-50 of x.
constexpr int most_inverse_steps = 64;
constexpr double inverse_tolerance = 0x1p-50;

double wilson_hilferty(double a, double z) {
    const double c = 1.0 / (9.0 * a);
    const double r = 1.0 - c + z * std::sqrt(c);
    return r > 0.0 ? a * r * r * r : 0.0;
}

// (p Gamma(a + 1))^(1/a), from logs.
double power_guess(double a, double p) { return draw_exp((draw_log(p) + lgamma(a + 1.0)) / a); }

double first_guess(double a, double t, bool lower) {
    const double z = sampling_normal_quantile(t);  // <= 0
    if (lower) {
        const double wh = a >= 1.0 ? wilson_hilferty(a, z) : 0.0;
        const double low = power_guess(a, t);
        return wh > low ? wh : low;
    }
    if (a >= 1.0) return wilson_hilferty(a, -z);
    const double low = power_guess(a, 1.0 - t);
    if (low < 1.0) return low;
    double x = -draw_log(t) - lgamma(a);
    for (int i = 0; i < 3; ++i) x = -draw_log(t) - lgamma(a) + (a - 1.0) * draw_log(x > 1.0 ? x : 1.0);
    return x;
}

// The bracket around the root: g = log(value / t), signed to increase with x,
// at either end (g is -inf at 0 and +inf at inf, where there is no end yet).
struct bracket {
    double low = 0.0, high = inf, g_low = -inf, g_high = inf;

    // The point for a Newton step that left the bracket: the secant's
    // between two known ends, else a bisection (geometric) or a widening.
    double inside() const {
        if (low > 0.0 && high < inf) {
            const double secant = low - g_low * ((high - low) / (g_high - g_low));
            return secant > low && secant < high ? secant : std::sqrt(low) * std::sqrt(high);
        }
        return high == inf ? 4.0 * low : 0.0625 * high;
    }
};

double gamma_root(double a, double t, bool lower) {
    double x = first_guess(a, t, lower);
    // Below 2^-1000 the lower bound is the root to within x / a (relatively).
    if (lower && x < 0x1p-1000) return x;
    if (!(x > 0.0 && x < inf)) x = a;
    bracket b;
    for (int i = 0; i < most_inverse_steps; ++i) {
        const tails pq = gamma_tails(a, x);
        const double value = lower ? pq.p : pq.q;
        if (value == t) return x;
        const double log_ratio = log1p((value - t) / t);
        const double g = lower ? log_ratio : -log_ratio;
        if (g > 0.0) {
            b.high = x;
            b.g_high = g;
        } else {
            b.low = x;
            b.g_low = g;
        }
        // Newton's step on g, which is nearly straight in x in the tails:
        // g' = density / value.
        const double density = gamma_prefactor(a, gamma_deviation(a, x), x);
        double next = x - g * (value / density);  // NaN where density is 0
        if (std::fabs(next - x) <= inverse_tolerance * x) return next;
        if (!(next > b.low && next < b.high)) next = b.inside();
        if (b.high - b.low <= inverse_tolerance * next) return next;
        x = next;
    }
    return x;
}

// The root for P = p (lower) or Q = p, p in [0, 1]: through the smaller tail.
double gamma_inverse(double a, double p, bool lower) {
    if (!(a > 0.0 && a < inf && p >= 0.0 && p <= 1.0)) return nan;
    if (p == 0.0) return lower ? 0.0 : inf;
    if (p == 1.0) return lower ? inf : 0.0;
    return p <= 0.5 ? gamma_root(a, p, lower) : gamma_root(a, 1.0 - p, !lower);
}

}  // namespace

double lgamma(double x) {
    if (!(x > 0.0)) return x == 0.0 ? inf : nan;  // NaN too
    if (x == inf) return x;
    if (x < 0.5) return lgamma1p(x) - draw_log(x);
    if (x < 1.5) return lgamma1p(x - 1.0);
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

double gamma_p(double a, double x) { return gamma_pq(a, x).p; }

double gamma_q(double a, double x) { return gamma_pq(a, x).q; }

double gamma_p_inv(double a, double p) { return gamma_inverse(a, p, true); }

double gamma_q_inv(double a, double q) { return gamma_inverse(a, q, false); }

double gamma_density(double a, double x) {
    if (!(a > 0.0 && a < inf && x >= 0.0)) return nan;
    if (x == 0.0) return a < 1.0 ? inf : (a == 1.0 ? 1.0 : 0.0);
    if (x == inf) return 0.0;
    return gamma_prefactor(a, gamma_deviation(a, x), x);
}

double poisson_mass(double k, double m) {
    if (!(k >= 0.0 && k < 0x1p53 && std::floor(k) == k && m >= 0.0)) return nan;
    if (m == 0.0) return k == 0.0 ? 1.0 : 0.0;
    if (m == inf) return 0.0;
    // m^k e^-m / k!: the gamma(k + 1) density at m.
    return gamma_density(k + 1.0, m);
}

}  // namespace sampling::math
