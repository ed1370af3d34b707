// counts.h - the count draws, Poisson and binomial: their log
// probabilities without ln k!, inversion below a mean of 10 and Hormann's
// transformed rejection from 10 on.
//
// Internal.
#ifndef SAMPLING_DRAWS_COUNTS_H
#define SAMPLING_DRAWS_COUNTS_H

#include <cmath>
#include <cstdint>

#include "sampling/draws/units.h"
#include "sampling/math/count_terms.h"

namespace sampling::core {
// Unnamed: each translation unit, the lanes' built for their own instruction
// sets among them, has its own copy.
namespace {

// ---- Log probabilities of counts ----------------------------------------
// ln k! is never formed whole: at k near 2^52 it is about 1.6e17, whose last
// bit is 32, and the acceptance tests below compare quantities of order 1.
// The probabilities are written instead (as in Loader's saddle-point form)
// with Stirling's error and the deviance x ln(x/m) + m - x, each of order 1
// near the mode and each accurate to a few units in its last place.

// Stirling's error, stirling_error(k) = ln k! - (k ln k - k + ln(2 pi k) / 2):
// math/count_terms.h, which the special functions share, as the binomial's
// domain.
using sampling::math::binomial_is_bad;
using sampling::math::stirling_error;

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

// The judgement of one candidate: whether it is accepted, and its count.
struct count_candidate {
    bool accepted;
    double k;
};

// The candidates of `judge` (u, v) -> count_candidate, two unit uniforms
// each, until one is accepted: every candidate takes exactly 2 steps, so
// candidate j from a state starts 2j steps on (what the parallel fills use).
template <typename Judge>
double count_by_rejection(uint64_t *seed, Judge judge) {
    for (;;) {
        const double u = unit_uniform(seed);
        const double v = unit_uniform(seed);
        const count_candidate c = judge(u, v);
        if (c.accepted) return c.k;
    }
}

inline count_candidate poisson_candidate(const transformed_hat &h, double mean, double u, double v) {
    const double centred = u - 0.5;
    const double us = 0.5 - std::fabs(centred);
    const double k = hat_count(h, centred, us);
    if (us >= 0.07 && v <= h.vr) return {true, k};
    // The paper's cut of the hat's far tails; it also throws us = 0 (u = 1).
    if (k < 0.0 || (us < 0.013 && v > us)) return {false, k};
    return {hat_log_height(h, us, v) <= log_poisson_pmf(k, mean), k};
}

inline double poisson_rejection(const transformed_hat &h, double mean, uint64_t *seed) {
    return count_by_rejection(seed,
                              [&h, mean](double u, double v) { return poisson_candidate(h, mean, u, v); });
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

// ln P(m), m = floor((n + 1) p): the mode's log probability, a function of
// the parameters alone.
inline double binomial_log_mode(const binomial_params &b) {
    return log_binomial_pmf(std::floor((b.n + 1.0) * b.p), b);
}

// *log_mode caches binomial_log_mode(b) the first time a candidate needs it
// (NaN until then): a fill keeps it for every draw, or computes it up front.
inline count_candidate binomial_candidate(const binomial_params &b, const transformed_hat &h,
                                          double *log_mode, double u, double v) {
    const double centred = u - 0.5;
    const double us = 0.5 - std::fabs(centred);
    const double k = hat_count(h, centred, us);
    if (k < 0.0 || k > b.n) return {false, k};  // us = 0 (u = 1) gives +inf: thrown here
    if (us >= 0.07 && v <= h.vr) return {true, k};
    if (std::isnan(*log_mode)) *log_mode = binomial_log_mode(b);
    return {hat_log_height(h, us, v) <= log_binomial_pmf(k, b) - *log_mode, k};
}

inline double binomial_rejection(const binomial_params &b, const transformed_hat &h, double *log_mode,
                                 uint64_t *seed) {
    return count_by_rejection(
        seed, [&b, &h, log_mode](double u, double v) { return binomial_candidate(b, h, log_mode, u, v); });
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
