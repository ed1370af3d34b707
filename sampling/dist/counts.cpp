// counts.cpp - the discrete families: Bernoulli, Poisson, binomial and the
// caller's discrete values.  Their distribution functions are step
// functions of x, their quantiles values of the support (the smallest one
// whose cdf reaches p), and their pdf the probability mass.
#include <cmath>
#include <limits>

#include "sampling/dist/family.h"
#include "sampling/draws/counts.h"
#include "sampling/draws/elicited.h"
#include "sampling/draws/sum.h"
#include "sampling/math/probability_functions.h"
#include "sampling/summaries.h"

namespace {

namespace core = sampling::core;
namespace math = sampling::math;
using sampling::dist::family_ops;

constexpr double infinity = std::numeric_limits<double>::infinity();

double zero(const sampling_dist &) { return 0.0; }

// ---- Counts: the smallest k >= 0 whose cdf reaches p --------------------------------
// Brackets the answer from a first guess by steps that double (down while
// the count still reaches p, else up until one does), then halves the
// bracket: a few evaluations when the guess is near, as the guesses below
// are, and at most about 2 log2 of the distance when it is not.  Whether a
// count reaches p is read from the sf where p is above 1/2 (1 - p is then
// exact), where the cdf has no digits left.  A NaN evaluation gives NaN.
template <typename Cdf, typename Sf>
double count_quantile(double guess, double top, double p, Cdf cdf, Sf sf) {
    const auto value = [&](double k) { return p <= 0.5 ? cdf(k) : sf(k); };
    const auto reaches = [&](double k) { return p <= 0.5 ? value(k) >= p : value(k) <= 1.0 - p; };
    double k = std::fmin(std::fmax(std::floor(guess), 0.0), top);
    if (std::isnan(value(k))) return std::numeric_limits<double>::quiet_NaN();
    // The answer is in (lo, hi]: lo = -1 or a count that does not reach p,
    // hi a count that does.
    double lo, hi;
    if (reaches(k)) {
        hi = k;
        lo = k - 1.0;
        for (double step = 1.0; lo >= 0.0 && reaches(lo); step *= 2.0) {
            hi = lo;
            lo = std::fmax(hi - 2.0 * step, -1.0);
        }
    } else {
        lo = k;
        hi = std::fmin(k + 1.0, top);
        for (double step = 1.0; hi < top && !reaches(hi); step *= 2.0) {
            lo = hi;
            hi = std::fmin(lo + 2.0 * step, top);
        }
        if (hi == top && !reaches(top)) return top;
    }
    while (hi - lo > 1.0) {
        const double mid = std::floor(lo * 0.5 + hi * 0.5);
        if (reaches(mid))
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

// A count's first guess from its mean, standard deviation and skewness:
// the Cornish-Fisher expansion to the skewness term.
double cornish_fisher(double mean, double sd, double skew, double p) {
    const double z = sampling_normal_quantile(p);
    return mean + sd * (z + skew * (z * z - 1.0) / 6.0) + 0.5;
}

bool is_count(double x) { return std::floor(x) == x; }

// ---- Bernoulli(p): 0 or 1 ----------------------------------------------------------
bool bernoulli_valid(const sampling_dist &d) { return d.param[0] >= 0.0 && d.param[0] <= 1.0; }
double bernoulli_lower(const sampling_dist &d) { return d.param[0] == 1.0 ? 1.0 : 0.0; }
double bernoulli_upper(const sampling_dist &d) { return d.param[0] == 0.0 ? 0.0 : 1.0; }
double bernoulli_cdf(const sampling_dist &d, double) { return 1.0 - d.param[0]; }  // on [0, 1)
double bernoulli_sf(const sampling_dist &d, double) { return d.param[0]; }
double bernoulli_quantile(const sampling_dist &d, double p) { return p <= 1.0 - d.param[0] ? 0.0 : 1.0; }
double bernoulli_pdf(const sampling_dist &d, double x) {
    return x == 1.0 ? d.param[0] : x == 0.0 ? 1.0 - d.param[0] : 0.0;
}
double bernoulli_mean(const sampling_dist &d) { return d.param[0]; }
double bernoulli_variance(const sampling_dist &d) { return d.param[0] * (1.0 - d.param[0]); }

// ---- Poisson(mean) ---------------------------------------------------------------
// P(N <= k) = Q(k + 1, mean) and P(N > k) = P(k + 1, mean), the regularized
// incomplete gammas.
bool poisson_valid(const sampling_dist &d) { return !core::poisson_mean_is_bad(d.param[0]); }
double poisson_upper(const sampling_dist &d) { return d.param[0] == 0.0 ? 0.0 : infinity; }
double poisson_cdf(const sampling_dist &d, double x) { return math::gamma_q(std::floor(x) + 1.0, d.param[0]); }
double poisson_sf(const sampling_dist &d, double x) { return math::gamma_p(std::floor(x) + 1.0, d.param[0]); }
double poisson_quantile(const sampling_dist &d, double p) {
    const double m = d.param[0];
    if (m == 0.0) return 0.0;
    const double sd = std::sqrt(m);
    return count_quantile(
        cornish_fisher(m, sd, 1.0 / sd, p), infinity, p, [&](double k) { return poisson_cdf(d, k); },
        [&](double k) { return poisson_sf(d, k); });
}
double poisson_pdf(const sampling_dist &d, double x) {
    return is_count(x) ? math::poisson_mass(x, d.param[0]) : 0.0;
}
double poisson_moment(const sampling_dist &d) { return d.param[0]; }

// ---- Binomial(trials, p) ------------------------------------------------------------
// P(K <= k) = 1 - I_p(k + 1, n - k) and P(K > k) = I_p(k + 1, n - k), the
// regularized incomplete beta and its complement, for 0 <= k < n.
bool binomial_valid(const sampling_dist &d) { return !core::binomial_is_bad(d.param[0], d.param[1]); }
double binomial_lower(const sampling_dist &d) { return d.param[1] == 1.0 ? d.param[0] : 0.0; }
double binomial_upper(const sampling_dist &d) { return d.param[1] == 0.0 ? 0.0 : d.param[0]; }
double binomial_cdf(const sampling_dist &d, double x) {
    const double k = std::floor(x), n = d.param[0];
    return math::beta_inc_c(k + 1.0, n - k, d.param[1]);
}
double binomial_sf(const sampling_dist &d, double x) {
    const double k = std::floor(x), n = d.param[0];
    return math::beta_inc(k + 1.0, n - k, d.param[1]);
}
double binomial_quantile(const sampling_dist &d, double p) {
    const double n = d.param[0], q = d.param[1];
    const double sd = std::sqrt(n * q * (1.0 - q));
    const double skew = sd > 0.0 ? (1.0 - 2.0 * q) / sd : 0.0;
    return count_quantile(
        cornish_fisher(n * q, sd, skew, p), n, p, [&](double k) { return k >= n ? 1.0 : binomial_cdf(d, k); },
        [&](double k) { return k >= n ? 0.0 : binomial_sf(d, k); });
}
double binomial_pdf(const sampling_dist &d, double x) {
    return is_count(x) ? math::binomial_mass(x, d.param[0], d.param[1]) : 0.0;
}
double binomial_mean(const sampling_dist &d) { return d.param[0] * d.param[1]; }
double binomial_variance(const sampling_dist &d) { return d.param[0] * d.param[1] * (1.0 - d.param[1]); }

// ---- Discrete: the caller's values with their weights --------------------------------
// The support is the values of positive weight.  Every sum runs in index
// order: the share of the values at or below x, above x, or equal to x.
bool discrete_valid(const sampling_dist &d) {
    double total = 0.0;
    if (!core::discrete_total(d.values, d.weights, d.k, &total) || !(total > 0.0)) return false;
    for (int i = 0; i < d.k; ++i)
        if (!(d.weights[i] >= 0.0) || !std::isfinite(d.values[i])) return false;
    return true;
}
double discrete_total_of(const sampling_dist &d) { return core::sum_in_order(d.weights, d.k); }

template <typename Keep>
double discrete_share(const sampling_dist &d, Keep keep) {
    double kept = 0.0;
    for (int i = 0; i < d.k; ++i)
        if (keep(d.values[i])) kept += d.weights[i];
    return kept / discrete_total_of(d);
}
double discrete_lower(const sampling_dist &d) {
    double low = infinity;
    for (int i = 0; i < d.k; ++i)
        if (d.weights[i] > 0.0) low = std::fmin(low, d.values[i]);
    return low;
}
double discrete_upper(const sampling_dist &d) {
    double high = -infinity;
    for (int i = 0; i < d.k; ++i)
        if (d.weights[i] > 0.0) high = std::fmax(high, d.values[i]);
    return high;
}
double discrete_cdf(const sampling_dist &d, double x) {
    return discrete_share(d, [x](double v) { return v <= x; });
}
double discrete_sf(const sampling_dist &d, double x) {
    return discrete_share(d, [x](double v) { return v > x; });
}
// The smallest value of the support whose cdf reaches p (read from the sf
// above 1/2), the largest when rounding leaves every one short: k cdfs of k
// terms each.
double discrete_quantile(const sampling_dist &d, double p) {
    double best = discrete_upper(d);
    for (int i = 0; i < d.k; ++i) {
        const double v = d.values[i];
        if (!(d.weights[i] > 0.0) || v >= best) continue;
        if (p <= 0.5 ? discrete_cdf(d, v) >= p : discrete_sf(d, v) <= 1.0 - p) best = v;
    }
    return best;
}
double discrete_pdf(const sampling_dist &d, double x) {
    return discrete_share(d, [x](double v) { return v == x; });
}
double discrete_mean(const sampling_dist &d) {
    double s = 0.0;
    for (int i = 0; i < d.k; ++i) s += d.weights[i] * d.values[i];
    return s / discrete_total_of(d);
}
double discrete_variance(const sampling_dist &d) {
    const double m = discrete_mean(d);
    double s = 0.0;
    for (int i = 0; i < d.k; ++i) s += d.weights[i] * ((d.values[i] - m) * (d.values[i] - m));
    return s / discrete_total_of(d);
}

}  // namespace

namespace sampling::dist {

constexpr family_ops bernoulli_ops = {bernoulli_valid,    bernoulli_lower, bernoulli_upper,
                                      bernoulli_cdf,      bernoulli_sf,    bernoulli_quantile,
                                      bernoulli_pdf,      bernoulli_mean,  bernoulli_variance};
constexpr family_ops poisson_ops = {poisson_valid, zero,        poisson_upper,  poisson_cdf,   poisson_sf,
                                    poisson_quantile, poisson_pdf, poisson_moment, poisson_moment};
constexpr family_ops binomial_ops = {binomial_valid,    binomial_lower, binomial_upper,
                                     binomial_cdf,      binomial_sf,    binomial_quantile,
                                     binomial_pdf,      binomial_mean,  binomial_variance};
constexpr family_ops discrete_ops = {discrete_valid,    discrete_lower, discrete_upper,
                                     discrete_cdf,      discrete_sf,    discrete_quantile,
                                     discrete_pdf,      discrete_mean,  discrete_variance};

}  // namespace sampling::dist
