// core.h - the per-draw building blocks shared by every sampler of the library.
//
// Internal: not installed, not part of the public interface.  Each formula
// lives here once; the single draws and the array fills call these helpers, so
// both give the same bits.
#ifndef SAMPLING_CORE_H
#define SAMPLING_CORE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "sampling/math/draw_math.h"
#include "sampling/math/math_core.h"
#include "sampling/rng/step.h"

namespace sampling::core {
// Unnamed: every helper, the generator step among them, has internal linkage.
namespace {

// The math of every draw (math/draw_math.h): the library's own, or the
// system's libm when built with SAMPLING_SYSTEM_MATH.
using math::draw_exp;
using math::draw_log;
using math::draw_pow;
using math::draw_sin;

// The formulas below that the fills also evaluate on several lanes at once
// are templates over the value type T (double here, a vector of doubles in
// fill_lanes.h); draw_math<T> is their log, exp, sin and sqrt.
template <class T>
struct draw_math;

template <>
struct draw_math<double> {
    static double log(double x) { return draw_log(x); }
    static double exp(double x) { return draw_exp(x); }
    static double sin(double x) { return draw_sin(x); }
    static double sqrt(double x) { return std::sqrt(x); }
};

// The nearest double to a 64-bit word (ties to even), without the branch on
// the top bit that a plain cast compiles to.  Both halves convert exactly and
// the high half times 2^32 stays within 53 bits, so the single rounded
// addition is the correctly rounded conversion.  Lanes whose vector unit
// converts unsigned words itself, rounding to nearest, take that
// instruction: the correctly rounded conversion is one value.
template <class U>
auto word_to_double(U x) {
    using L = math::lane<typename math::lane_by_bits<U>::type>;
    if constexpr (L::converts_words)
        return L::convert_word(x);
    else
        return L::low_word_to_double(x >> 32) * 4294967296.0 + L::low_word_to_double(x);
}

// A stepped state as a unit value in (0, 1].
template <class U>
auto unit_from_word(U x) {
    return word_to_double(x) * 0x1p-64;
}

// The next unit value of a state that is not zero (a zero state is replaced
// before the first step, below): the lanes step this way.
template <class U>
auto unit_step(U &state) {
    state = xorshift_word(state);
    return unit_from_word(state);
}

inline double unit_uniform(uint64_t *seed) { return unit_from_word(xorshift64(seed)); }

// Box-Muller, sine branch: u1 feeds the radius, u2 the angle.
template <class T>
T normal_from_units(T u1, T u2) {
    using M = draw_math<T>;
    T r = M::sqrt(M::log(u1) * -2.0);
    return M::sin(u2 * 6.283185307179586) * r;
}

inline double unit_normal(uint64_t *seed) {
    double u1 = unit_uniform(seed);
    double u2 = unit_uniform(seed);
    return normal_from_units(u1, u2);
}

template <class T>
T scale_shift(T z, double sigma, double mean) {
    return (z * sigma) + mean;
}

// Location and scale of the normal whose central 90% interval is [low, high].
inline double ci90_mean(double low, double high) { return (low + high) * 0.5; }
inline double ci90_sigma(double low, double high) { return (high - low) / 3.2897072539029453; }

// The location-scale draws from their units, one home each for the single
// draws, the fills and the fills' lanes.
template <class T>
T uniform_at(T u, double start, double end) {
    return u * (end - start) + start;
}

template <class T>
T normal_at(T u1, T u2, double mean, double sigma) {
    return scale_shift(normal_from_units(u1, u2), sigma, mean);
}

template <class T>
T lognormal_at(T u1, T u2, double logmean, double logsigma) {
    return draw_math<T>::exp(normal_at(u1, u2, logmean, logsigma));
}

inline double uniform_draw(double start, double end, uint64_t *seed) {
    return uniform_at(unit_uniform(seed), start, end);
}

inline double normal_draw(double mean, double sigma, uint64_t *seed) {
    double u1 = unit_uniform(seed);
    double u2 = unit_uniform(seed);
    return normal_at(u1, u2, mean, sigma);
}

inline double lognormal_draw(double logmean, double logsigma, uint64_t *seed) {
    double u1 = unit_uniform(seed);
    double u2 = unit_uniform(seed);
    return lognormal_at(u1, u2, logmean, logsigma);
}

inline double ci90_draw(double low, double high, uint64_t *seed) {
    return normal_draw(ci90_mean(low, high), ci90_sigma(low, high), seed);
}

// sample_to from the logarithms of its bounds: a fill takes them once.
inline double to_draw_from_logs(double log_low, double log_high, uint64_t *seed) {
    return lognormal_draw(ci90_mean(log_low, log_high), ci90_sigma(log_low, log_high), seed);
}

inline double to_draw(double low, double high, uint64_t *seed) {
    return to_draw_from_logs(draw_log(low), draw_log(high), seed);
}

// Marsaglia-Tsang constants for a shape alpha >= 1.
struct gamma_shape {
    double d;
    double c;
};

inline gamma_shape gamma_setup(double alpha) {
    double d = alpha - 0.3333333333333333;
    return {d, 1.0 / std::sqrt(9.0 * d)};
}

// v = 1 + c x before cubing; a candidate with v <= 0 is thrown away before
// its uniform is drawn.
template <class T>
T gamma_v(const gamma_shape &g, T x) {
    return 1.0 + g.c * x;
}

// The rest of a candidate whose v is above 0, once its uniform u is drawn:
// cube v, then the squeeze and, only when the squeeze fails, the test with
// its two logarithms.  On acceptance *value is the gamma draw.  The squeeze
// and log u depend on the candidate alone, not on the shape, so a candidate
// judged for two shapes computes them once (gamma_squeezed, gamma_log_test).
// For lanes (fill_lanes.h) the tests give a mask per lane.
template <class T>
auto gamma_squeezed(T x, T u) {
    return u < 1.0 - (x * ((x * x) * x)) * 0.0331;
}

template <class T>
T gamma_cube(const gamma_shape &g, T v, T *value) {
    T v3 = (v * v) * v;
    *value = g.d * v3;
    return v3;
}

template <class T>
auto gamma_log_test(const gamma_shape &g, T x, T v3, T log_u) {
    return log_u < (x * x) * 0.5 + g.d * ((1.0 - v3) + draw_math<T>::log(v3));
}

inline bool gamma_accepts(const gamma_shape &g, double x, double v, double u, double *value) {
    double v3 = gamma_cube(g, v, value);
    if (gamma_squeezed(x, u)) return true;
    return gamma_log_test(g, x, v3, draw_log(u));
}

// ---- Aligned candidates, for the gamma family's fills --------------------
// With every shape >= 1 the fills judge candidates that start 3 steps apart
// (a normal x, then a uniform u), for one shape or for both shapes of a
// ratio, ahead of the walk that picks the draws.  A candidate's flags per
// shape: accepted, or thrown (v <= 0: such a candidate really takes 2
// steps, so the walk stops there).

constexpr int candidate_accepted(int shape) { return 1 << (2 * shape); }
constexpr int candidate_thrown(int shape) { return 2 << (2 * shape); }

// Conditions as masks, all bits set where true: from a bool for one value,
// the comparison's result itself for lanes.
inline int64_t as_mask(bool b) { return -static_cast<int64_t>(b); }
template <class M>
M as_mask(M m) {
    return m;
}

template <class T>
struct candidate {
    typename math::lane<T>::int_type flags;
    T value[2];  // each shape's gamma, where it accepts
};

// The candidate at state s, which is not zero, for shapes g[0, shapes): the
// rule of gamma_accepts, with the squeeze and log u shared by the shapes and
// each logarithm taken only where some value needs it.
template <class U>
auto judge_candidate(const gamma_shape *g, int shapes, U &s) {
    using T = typename math::lane_by_bits<U>::type;
    using L = math::lane<T>;
    const T u1 = unit_step(s);
    const T u2 = unit_step(s);
    const T x = normal_from_units(u1, u2);
    const T u = unit_step(s);
    const auto squeezed = as_mask(gamma_squeezed(x, u));
    using mask = std::remove_const_t<decltype(squeezed)>;
    candidate<T> c{};
    mask thrown[2] = {}, tested[2] = {}, flags = {};
    T v3[2] = {};
    for (int k = 0; k < shapes; ++k) {
        const T v = gamma_v(g[k], x);
        thrown[k] = as_mask(v <= 0.0);
        v3[k] = gamma_cube(g[k], v, &c.value[k]);
        tested[k] = ~(squeezed | thrown[k]);  // where the log test decides
    }
    T log_u{};
    if (L::any(tested[0] | tested[1])) log_u = draw_math<T>::log(u);
    for (int k = 0; k < shapes; ++k) {
        mask accepted = squeezed;
        if (L::any(tested[k])) accepted |= tested[k] & as_mask(gamma_log_test(g[k], x, v3[k], log_u));
        flags |= (thrown[k] & candidate_thrown(k)) | (~thrown[k] & accepted & candidate_accepted(k));
    }
    c.flags = flags;
    return c;
}

inline bool gamma_shape_is_bad(double alpha) { return !(alpha > 0.0); }

// The boost for shapes below 1: gamma(1 + alpha) * u^(1/alpha).
inline double gamma_boost(double g, double u, double alpha) { return draw_pow(u, 1.0 / alpha) * g; }

// One gamma draw for a shape >= 1: candidates until one is accepted.
inline double gamma_rejection(const gamma_shape &g, uint64_t *seed) {
    for (;;) {
        double x = unit_normal(seed);
        double v = gamma_v(g, x);
        if (v <= 0.0) continue;
        double u = unit_uniform(seed);
        double value;
        if (gamma_accepts(g, x, v, u, &value)) return value;
    }
}

// A gamma draw for any shape.  A shape that is NaN or not above 0 gives NaN
// and draws nothing.  Below 1 the boost draws gamma(1 + alpha) first (that
// shape is >= 1, so this is the one level the boost ever recurses), then its
// uniform.
inline double gamma_draw(double alpha, uint64_t *seed) {
    if (gamma_shape_is_bad(alpha)) return std::numeric_limits<double>::quiet_NaN();
    if (alpha >= 1.0) return gamma_rejection(gamma_setup(alpha), seed);
    double g = gamma_rejection(gamma_setup(1.0 + alpha), seed);
    double u = unit_uniform(seed);
    return gamma_boost(g, u, alpha);
}

inline double ratio(double x, double y) { return x / (x + y); }

inline double beta_draw(double a, double b, uint64_t *seed) {
    double x = gamma_draw(a, seed);
    double y = gamma_draw(b, seed);
    return ratio(x, y);
}

// The rule of succession's shapes, in the order its two gammas are drawn.
inline double laplace_first_shape(double successes) { return successes + 1.0; }
inline double laplace_second_shape(double failures) { return 1.0 + failures; }

// ---- The distributions people elicit ------------------------------------
// A parameter outside a distribution's domain gives NaN before anything is
// drawn, so the state does not move.

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The draw of parameters outside a domain, for the fills: NaN, no steps.
inline double no_draw(uint64_t *) { return not_a_number; }

// A sum in index order from 0.0, one accumulator: array_sum, and the
// weights' total of the mixture and the discrete draw (inline there, a draw
// sums its weights every call).
inline double sum_in_order(const double *array, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s = s + array[i];
    return s;
}

// The cumulative-weight rule of the mixture and the discrete draw: the first
// i whose cumulative normalised weight, weights[0]/total + ... +
// weights[i]/total formed as the scan goes (no temporary array), is strictly
// greater than p; n - 1 when none is (all-zero or NaN weights, rounding).
// An infinite total would make every normalised weight 0 or NaN and so pick
// the last: weights_are_bad keeps such totals away.
inline int cumulative_pick(const double *weights, int n, double total, double p) {
    double cumulative = weights[0] / total;
    for (int i = 0; i < n; ++i) {
        if (i > 0) cumulative = cumulative + weights[i] / total;
        if (cumulative > p) return i;
    }
    return n - 1;
}

inline bool discrete_is_bad(const double *values, const double *weights, int n) {
    return n < 1 || values == nullptr || weights == nullptr;
}

// A weights' total of +-inf (an infinite weight, or finite weights whose sum
// overflows) is outside the mixture's and the discrete draw's domain.
inline bool total_is_bad(double total) { return total == infinity || total == -infinity; }

// One discrete draw once the weights' total is known (a fill sums them once).
inline double discrete_pick(const double *values, const double *weights, int n, double total,
                            uint64_t *seed) {
    return values[cumulative_pick(weights, n, total, unit_uniform(seed))];
}

inline double discrete_draw(const double *values, const double *weights, int n, uint64_t *seed) {
    if (discrete_is_bad(values, weights, n)) return not_a_number;
    const double total = sum_in_order(weights, n);
    if (total_is_bad(total)) return not_a_number;
    return discrete_pick(values, weights, n, total, seed);
}

// 1 when u <= p: never for p <= 0 (u > 0), always for p >= 1 (u <= 1).
inline double bernoulli_draw(double p, uint64_t *seed) {
    if (std::isnan(p)) return not_a_number;
    return unit_uniform(seed) <= p ? 1.0 : 0.0;
}

// -ln u as 0 - ln u, so that u = 1 gives +0 (not -0); at most 64 ln 2.
inline double unit_exponential_from(double u) { return 0.0 - draw_log(u); }

inline bool exponential_rate_is_bad(double rate) { return !(rate > 0.0); }

inline double exponential_draw(double rate, uint64_t *seed) {
    if (exponential_rate_is_bad(rate)) return not_a_number;
    return unit_exponential_from(unit_uniform(seed)) / rate;
}

inline bool weibull_is_bad(double shape, double scale) {
    return !(shape > 0.0) || !(scale > 0.0) || scale == infinity;
}

inline double weibull_draw(double shape, double scale, uint64_t *seed) {
    if (weibull_is_bad(shape, scale)) return not_a_number;
    return scale * draw_pow(unit_exponential_from(unit_uniform(seed)), 1.0 / shape);
}

// Triangular and PERT: low <= mode <= high with a finite width.  NaN bounds,
// infinite bounds, a mode outside and low > high all fail it.
inline bool mode_is_outside(double low, double mode, double high) {
    return !(low <= mode && mode <= high && std::isfinite(high - low));
}

// The triangle's inverse distribution function, with the two sides as
// shares of the width so that no product can overflow.
struct triangle {
    double low, high, width;
    double left;   // (mode - low) / width: the distribution function at the mode
    double right;  // (high - mode) / width
};

// For a mode inside; low = high gives a width and shares of 0.
inline triangle triangle_setup(double low, double mode, double high) {
    const double width = high - low;
    if (width == 0.0) return {low, high, 0.0, 0.0, 0.0};
    return {low, high, width, (mode - low) / width, (high - mode) / width};
}

// u below the mode's share takes the left side, low + width sqrt(u left);
// otherwise the right, high - width sqrt((1 - u) right), so u = 1 gives
// high exactly and a mode at low or at high has one side only.  Each side
// is held within the bounds that rounding could cross.
inline double triangle_at(const triangle &t, double u) {
    if (u < t.left) return std::min(t.low + t.width * std::sqrt(u * t.left), t.high);
    return std::max(t.high - t.width * std::sqrt((1.0 - u) * t.right), t.low);
}

inline double triangular_draw(double low, double mode, double high, uint64_t *seed) {
    if (mode_is_outside(low, mode, high)) return not_a_number;
    return triangle_at(triangle_setup(low, mode, high), unit_uniform(seed));
}

// PERT's beta shapes, 1 + 4 (mode - low) / (high - low) and
// 1 + 4 (high - mode) / (high - low), the shares taken first (so a mode at a
// bound gives exactly 1 and 5).  NaN for parameters outside the domain and
// for low = high (0/0), so that the beta draws nothing.
struct pert_shapes {
    double alpha, beta;
};

inline pert_shapes pert_setup(double low, double mode, double high) {
    if (mode_is_outside(low, mode, high)) return {not_a_number, not_a_number};
    const double width = high - low;
    return {1.0 + 4.0 * ((mode - low) / width), 1.0 + 4.0 * ((high - mode) / width)};
}

// The draw from its beta value x: low + (high - low) x, held at or below
// high; low = high gives low (its beta was NaN and drew nothing).
inline double pert_from_beta(double low, double mode, double high, double x) {
    if (mode_is_outside(low, mode, high)) return not_a_number;
    if (low == high) return low;
    return std::min(low + (high - low) * x, high);
}

inline double pert_draw(double low, double mode, double high, uint64_t *seed) {
    const pert_shapes s = pert_setup(low, mode, high);
    return pert_from_beta(low, mode, high, beta_draw(s.alpha, s.beta, seed));
}

// z / sqrt(2 g / dof), z a unit normal drawn first and g = gamma(dof / 2);
// dof = +inf gives z.  A dof whose half is not above 0 draws nothing.
inline double student_t_draw(double dof, uint64_t *seed) {
    const double shape = dof * 0.5;
    if (gamma_shape_is_bad(shape)) return not_a_number;
    const double z = unit_normal(seed);
    if (dof == infinity) return z;
    const double g = gamma_draw(shape, seed);
    return z / std::sqrt(2.0 * g / dof);
}

// ---- Log probabilities of counts ----------------------------------------
// ln k! is never formed whole: at k near 2^52 it is about 1.6e17, whose last
// bit is 32, and the acceptance tests below compare quantities of order 1.
// The probabilities are written instead (as in Loader's saddle-point form)
// with Stirling's error and the deviance x ln(x/m) + m - x, each of order 1
// near the mode and each accurate to a few units in its last place.

// stirling_error(k) = ln k! - (k ln k - k + ln(2 pi k) / 2) for k = 1..30,
// from sampling/math/tables/stirling_error.py (60 digits, rounded once).
constexpr double stirling_error_table[31] = {
    0.0,                   // 0: not used
    0x1.4c071bcda0a5bp-4,  //  1: 0.08106146679532726
    0x1.52a9b923ea649p-5,  //  2: 0.0413406959554093
    0x1.c579a268d80b3p-6,  //  3: 0.02767792568499834
    0x1.54a2662fd78a9p-6,  //  4: 0.020790672103765093
    0x1.10b4e513fcbedp-6,  //  5: 0.016644691189821193
    0x1.c6b167bebdf36p-7,  //  6: 0.013876128823070748
    0x1.85d4d612e4a86p-7,  //  7: 0.01189670994589177
    0x1.552805e7b3076p-7,  //  8: 0.010411265261972096
    0x1.2f4871b12ab64p-7,  //  9: 0.009255462182712733
    0x1.10f9d4c0743a7p-7,  // 10: 0.00833056343336287
    0x1.f0593088014f8p-8,  // 11: 0.007573675487951841
    0x1.c7018733aa9c6p-8,  // 12: 0.00694284010720953
    0x1.a40514700f36cp-8,  // 13: 0.006408994188004207
    0x1.86076c002d4a7p-8,  // 14: 0.0059513701127588475
    0x1.6c08f6f194a10p-8,  // 15: 0.005554733551962801
    0x1.5549f7dd113bcp-8,  // 16: 0.0052076559196096404
    0x1.4137c74da35f2p-8,  // 17: 0.004901395948434738
    0x1.2f604ff627d77p-8,  // 18: 0.004629153749334028
    0x1.1f697dd857d8ep-8,  // 19: 0.004385560249232324
    0x1.110b3ed261fb3p-8,  // 20: 0.004166319691996922
    0x1.040b3999e0e2ap-8,  // 21: 0.00396795421864086
    0x1.f0735f77a883ap-9,  // 22: 0.0037876180684444346
    0x1.dade5f5c049d4p-9,  // 23: 0.0036229602246830948
    0x1.c715b494f1b23p-9,  // 24: 0.003472021382978767
    0x1.b4e224e78a104p-9,  // 25: 0.003333155636728093
    0x1.a414f4a0d8468p-9,  // 26: 0.003204970228055038
    0x1.948654042bccap-9,  // 27: 0.0030862786826087773
    0x1.861422f5d68c0p-9,  // 28: 0.002976063983550409
    0x1.78a0f61376d1dp-9,  // 29: 0.0028734493623524663
    0x1.6c134df6e3d33p-9,  // 30: 0.0027776749297526936
};

// Stirling's error for a whole k >= 1: the table to 30, then the series
// 1/(12k) - 1/(360k^3) + 1/(1260k^5) - 1/(1680k^7) + 1/(1188k^9), whose
// first term left out, 691/(360360k^11), is below 1e-19 from k = 31 on.
inline double stirling_error(double k) {
    if (k <= 30.0) return stirling_error_table[static_cast<int>(k)];
    constexpr double s0 = 1.0 / 12.0, s1 = 1.0 / 360.0, s2 = 1.0 / 1260.0, s3 = 1.0 / 1680.0,
                     s4 = 1.0 / 1188.0;
    const double r = 1.0 / (k * k);
    return (s0 - (s1 - (s2 - (s3 - s4 * r) * r) * r) * r) / k;
}

// The deviance x ln(x/m) + m - x >= 0 for x > 0, m >= 0 (0 when x = m).
// Near m, where the formula would cancel, it is the series
// (x - m) v + 2x (v^3/3 + v^5/5 + ...) with v = (x - m)/(x + m): x - m is
// exact there, |v| < 0.1, each term is below a fiftieth of the one before,
// and the sum stops as soon as a term no longer changes it (16 terms at
// most; 8 reach the last bit).
inline double deviance(double x, double m) {
    if (x == m) return 0.0;
    if (std::fabs(x - m) < 0.1 * (x + m)) {
        const double v = (x - m) / (x + m), vv = v * v;
        double sum = (x - m) * v, term = 2.0 * x * v;
        for (int j = 1; j <= 16; ++j) {
            term = term * vv;
            const double next = sum + term / static_cast<double>(2 * j + 1);
            if (next == sum) break;
            sum = next;
        }
        return sum;
    }
    return x * draw_log(x / m) + m - x;
}

// ln(2 pi k) / 2.
inline double half_log_two_pi(double k) { return draw_log(6.283185307179586 * k) * 0.5; }

// ln P(K = k) for K ~ Poisson(mean), a whole k >= 0.
inline double log_poisson_pmf(double k, double mean) {
    if (k == 0.0) return -mean;
    return -stirling_error(k) - half_log_two_pi(k) - deviance(k, mean);
}

// A binomial's parameters with p <= 1/2: p > 1/2 is drawn as the count of
// failures, with p and q swapped (1 - p is then exact) and the result
// reflected, n - k.
struct binomial_params {
    double n, p, q;  // p <= 1/2 <= q
    double np, nq;
    bool reflected;
};

inline bool binomial_is_bad(double trials, double p) {
    return !(trials >= 0.0 && trials <= 0x1p53 && std::floor(trials) == trials && p >= 0.0 && p <= 1.0);
}

inline binomial_params binomial_setup(double trials, double p) {
    if (p > 0.5) {
        const double failure = 1.0 - p;
        return {trials, failure, p, trials * failure, trials * p, true};
    }
    const double q = 1.0 - p;
    return {trials, p, q, trials * p, trials * q, false};
}

// ln P(K = k) for K ~ Binomial(n, p), a whole k in [0, n]:
// ln(n! / (k! (n-k)!)) + k ln p + (n - k) ln q in the deviance form.  The
// ends use np and nq directly (n ln q = -(deviance(n, nq) + np)), so a tiny
// p keeps its precision where 1 - p would round it away.
inline double log_binomial_pmf(double k, const binomial_params &b) {
    if (k == 0.0) return -(deviance(b.n, b.nq) + b.np);
    if (k == b.n) return -(deviance(b.n, b.np) + b.nq);
    const double rest = b.n - k;
    return stirling_error(b.n) - stirling_error(k) - stirling_error(rest) +
           draw_log(b.n / (6.283185307179586 * k * rest)) * 0.5 - deviance(k, b.np) - deviance(rest, b.nq);
}

// ---- Poisson and binomial draws ------------------------------------------

// Inversion: the smallest k whose cumulative probability reaches u, the
// terms from P(0) by P(k) = P(k - 1) * step(k).  Once a term no longer
// changes the sum (only a u within rounding of 1 gets that far) the search
// stops there, so it ends for every u.  1 step.
template <typename Step>
double count_by_inversion(double first, double last, double u, Step step) {
    double k = 0.0, term = first, cumulative = first;
    while (cumulative < u && k < last) {
        k = k + 1.0;
        term = term * step(k);
        const double next = cumulative + term;
        if (next == cumulative) break;
        cumulative = next;
    }
    return k;
}

// Transformed rejection with squeeze (Hormann 1993: PTRS for the Poisson,
// BTRS for the binomial).  A candidate takes two unit uniforms, u - 1/2 and
// v; with us = 1/2 - |u - 1/2| its count is floor((2a / us + b)(u - 1/2) + c),
// accepted at once when us >= 0.07 and v <= vr, and otherwise when
// ln(v alpha / (a / us^2 + b)) is at most the count's log probability
// (relative to the mode's, for the binomial).
struct transformed_hat {
    double a, b, c, alpha, vr;
};

inline double hat_count(const transformed_hat &h, double centred, double us) {
    return std::floor((2.0 * h.a / us + h.b) * centred + h.c);
}

inline double hat_log_height(const transformed_hat &h, double us, double v) {
    return draw_log(v * h.alpha / (h.a / (us * us) + h.b));
}

// Means of 2^52 and below: above, counts near the mean stop being whole
// doubles with room to spare.
constexpr double largest_mean = 0x1p52;

inline bool poisson_mean_is_bad(double mean) { return !(mean >= 0.0 && mean <= largest_mean); }

// Below 10 by inversion, from 10 on by PTRS.
inline bool poisson_by_inversion(double mean) { return mean < 10.0; }

// first = P(0) = exp(-mean), which a fill computes once.
inline double poisson_inversion(double first, double mean, double u) {
    return count_by_inversion(first, infinity, u, [mean](double k) { return mean / k; });
}

inline double poisson_first(double mean) { return draw_exp(log_poisson_pmf(0.0, mean)); }

// PTRS's constants for a mean >= 10; alpha here is the paper's 1/alpha.
// With the published values the hat falls short of the Poisson by up to
// 0.57% over slivers of u, and the squeeze accepts up to 0.55% beyond it
// (measured over means from 10 to 10^6): the hat is raised by 0.75% and
// the squeeze lowered by 1.5%, which covers both everywhere measured, at
// the cost of about 1% more candidates.
inline transformed_hat poisson_hat(double mean) {
    const double b = 0.931 + 2.53 * std::sqrt(mean);
    return {-0.059 + 0.02483 * b, b, mean + 0.43, (1.1239 + 1.1328 / (b - 3.4)) * 1.0075,
            (0.9277 - 3.6224 / (b - 2.0)) * 0.985};
}

inline double poisson_rejection(const transformed_hat &h, double mean, uint64_t *seed) {
    for (;;) {
        const double centred = unit_uniform(seed) - 0.5;
        const double v = unit_uniform(seed);
        const double us = 0.5 - std::fabs(centred);
        const double k = hat_count(h, centred, us);
        if (us >= 0.07 && v <= h.vr) return k;
        // The paper's cut of the hat's far tails; it also throws us = 0 (u = 1).
        if (k < 0.0 || (us < 0.013 && v > us)) continue;
        if (hat_log_height(h, us, v) <= log_poisson_pmf(k, mean)) return k;
    }
}

inline double poisson_draw(double mean, uint64_t *seed) {
    if (poisson_mean_is_bad(mean)) return not_a_number;
    if (poisson_by_inversion(mean)) return poisson_inversion(poisson_first(mean), mean, unit_uniform(seed));
    return poisson_rejection(poisson_hat(mean), mean, seed);
}

// Below n min(p, 1 - p) = 10 by inversion, from 10 on by BTRS.
inline bool binomial_by_inversion(const binomial_params &b) { return b.np < 10.0; }

// first = P(0) = q^n, which a fill computes once.
inline double binomial_inversion(const binomial_params &b, double first, double u) {
    const double r = b.p / b.q, n = b.n;
    return count_by_inversion(first, n, u, [r, n](double k) { return r * (n - (k - 1.0)) / k; });
}

inline double binomial_first(const binomial_params &b) { return draw_exp(log_binomial_pmf(0.0, b)); }

// BTRS's constants for n p >= 10, p <= 1/2.
inline transformed_hat binomial_hat(const binomial_params &b) {
    const double spq = std::sqrt(b.np * b.q);
    const double hb = 1.15 + 2.53 * spq;
    return {-0.0873 + 0.0248 * hb + 0.01 * b.p, hb, b.np + 0.5, (2.83 + 5.1 / hb) * spq, 0.92 - 4.2 / hb};
}

// *log_mode caches ln P(m), m = floor((n + 1) p), the first time a
// candidate needs it (NaN until then): a fill keeps it for every draw.
inline double binomial_rejection(const binomial_params &b, const transformed_hat &h, double *log_mode,
                                 uint64_t *seed) {
    for (;;) {
        const double centred = unit_uniform(seed) - 0.5;
        const double v = unit_uniform(seed);
        const double us = 0.5 - std::fabs(centred);
        const double k = hat_count(h, centred, us);
        if (k < 0.0 || k > b.n) continue;  // us = 0 (u = 1) gives +inf: thrown here
        if (us >= 0.07 && v <= h.vr) return k;
        if (std::isnan(*log_mode)) *log_mode = log_binomial_pmf(std::floor((b.n + 1.0) * b.p), b);
        if (hat_log_height(h, us, v) <= log_binomial_pmf(k, b) - *log_mode) return k;
    }
}

inline double binomial_reflect(const binomial_params &b, double k) { return b.reflected ? b.n - k : k; }

inline double binomial_draw(double trials, double p, uint64_t *seed) {
    if (binomial_is_bad(trials, p)) return not_a_number;
    const binomial_params b = binomial_setup(trials, p);
    if (binomial_by_inversion(b))
        return binomial_reflect(b, binomial_inversion(b, binomial_first(b), unit_uniform(seed)));
    double log_mode = not_a_number;
    return binomial_reflect(b, binomial_rejection(b, binomial_hat(b), &log_mode, seed));
}

}  // namespace
}  // namespace sampling::core

#endif
