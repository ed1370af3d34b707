// sampling.cpp - the samplers, array statistics and mixture of sampling.h.
#include "sampling/sampling.h"

#include <limits>

#include "sampling/core.h"

namespace core = sampling::core;

namespace {
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
}  // namespace

extern "C" {

double sample_unit_uniform(uint64_t *seed) { return core::unit_uniform(seed); }

double sample_unit_normal(uint64_t *seed) { return core::unit_normal(seed); }

double sample_uniform(double start, double end, uint64_t *seed) {
    return core::unit_uniform(seed) * (end - start) + start;
}

double sample_normal(double mean, double sigma, uint64_t *seed) {
    return core::scale_shift(core::unit_normal(seed), sigma, mean);
}

double sample_lognormal(double logmean, double logsigma, uint64_t *seed) {
    return std::exp(sample_normal(logmean, logsigma, seed));
}

double sample_normal_from_90_ci(double low, double high, uint64_t *seed) {
    return sample_normal(core::ci90_mean(low, high), core::ci90_sigma(low, high), seed);
}

double sample_to(double low, double high, uint64_t *seed) {
    return std::exp(sample_normal_from_90_ci(std::log(low), std::log(high), seed));
}

double sample_gamma(double alpha, uint64_t *seed) { return core::gamma_draw(alpha, seed); }

double sample_beta(double a, double b, uint64_t *seed) {
    double x = core::gamma_draw(a, seed);
    double y = core::gamma_draw(b, seed);
    return core::ratio(x, y);
}

double sample_laplace(double successes, double failures, uint64_t *seed) {
    return sample_beta(successes + 1.0, 1.0 + failures, seed);
}

double array_sum(const double *array, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s = s + array[i];
    return s;
}

void array_cumsum(const double *src, double *dst, int n) {
    if (n < 1) return;
    double total = src[0];
    dst[0] = total;
    for (int i = 1; i < n; ++i) {
        total = total + src[i];
        dst[i] = total;
    }
}

double array_mean(const double *array, int n) { return array_sum(array, n) / static_cast<double>(n); }

double array_std(const double *array, int n) {
    double m = array_mean(array, n);
    double q = 0.0;
    for (int i = 0; i < n; ++i) q = q + (array[i] - m) * (array[i] - m);
    return std::sqrt(q / static_cast<double>(n));
}

double sample_mixture(const sampler_fn *samplers, const double *weights, int n, uint64_t *seed) {
    if (n < 1) return not_a_number;
    double total = array_sum(weights, n);
    double p = core::unit_uniform(seed);
    // The cumulative weights are formed as the scan goes, each weight divided
    // by the total before it is added, so no temporary array is needed.
    int chosen = n - 1;
    double cumulative = weights[0] / total;
    for (int i = 0; i < n; ++i) {
        if (i > 0) cumulative = cumulative + weights[i] / total;
        if (cumulative > p) {
            chosen = i;
            break;
        }
    }
    return samplers[chosen](seed);
}

}  // extern "C"
