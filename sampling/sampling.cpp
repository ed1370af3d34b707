// sampling.cpp - the samplers, array statistics and mixture of sampling.h.
#include "sampling/sampling.h"

#include <limits>

#include "sampling/core.h"
#include "sampling/moments.h"

namespace core = sampling::core;

namespace {
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
}  // namespace

double sampling::detail::squared_deviations(const double *array, int n, double mean) {
    double q = 0.0;
    for (int i = 0; i < n; ++i) q = q + (array[i] - mean) * (array[i] - mean);
    return q;
}

extern "C" {

double sample_unit_uniform(uint64_t *seed) { return core::unit_uniform(seed); }

double sample_unit_normal(uint64_t *seed) { return core::unit_normal(seed); }

double sample_uniform(double start, double end, uint64_t *seed) {
    return core::uniform_draw(start, end, seed);
}

double sample_normal(double mean, double sigma, uint64_t *seed) {
    return core::normal_draw(mean, sigma, seed);
}

double sample_lognormal(double logmean, double logsigma, uint64_t *seed) {
    return core::lognormal_draw(logmean, logsigma, seed);
}

double sample_normal_from_90_ci(double low, double high, uint64_t *seed) {
    return core::ci90_draw(low, high, seed);
}

double sample_to(double low, double high, uint64_t *seed) { return core::to_draw(low, high, seed); }

double sample_gamma(double alpha, uint64_t *seed) { return core::gamma_draw(alpha, seed); }

double sample_beta(double a, double b, uint64_t *seed) { return core::beta_draw(a, b, seed); }

double sample_laplace(double successes, double failures, uint64_t *seed) {
    return core::beta_draw(core::laplace_first_shape(successes), core::laplace_second_shape(failures), seed);
}

// Adds strictly left to right in one accumulator. Rounding depends on that order, so regrouping
// the terms can change the last bits of the mean, the deviation and the mixture's total. n < 1
// gives 0.0.
double array_sum(const double *array, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s = s + array[i];
    return s;
}

void array_cumsum(const double *src, double *dst, int n) {
    // Guards the read of src[0]; dst is left untouched.
    if (n < 1) return;
    double total = src[0];
    dst[0] = total;
    for (int i = 1; i < n; ++i) {
        // src[i] is read before dst[i] is written, so dst may be the same array as src.
        total = total + src[i];
        dst[i] = total;
    }
}

// n = 0 divides 0.0 by 0.0 and gives NaN.
double array_mean(const double *array, int n) { return array_sum(array, n) / static_cast<double>(n); }

// Divides by n, not n - 1: {1, 3} about 2 gives sqrt(2 / 2) = 1.
double array_std_about(const double *array, int n, double mean) {
    return std::sqrt(sampling::detail::squared_deviations(array, n, mean) / static_cast<double>(n));
}

double array_std(const double *array, int n) { return array_std_about(array, n, array_mean(array, n)); }

double sample_mixture(const sampler_fn *samplers, const double *weights, int n, uint64_t *seed) {
    // Must come before the draw and the read of weights[0], so the state stays unchanged.
    if (n < 1) return not_a_number;
    double total = array_sum(weights, n);
    double p = core::unit_uniform(seed);
    // The cumulative weights are formed as the scan goes, each weight divided
    // by the total before it is added, so no temporary array is needed.
    int chosen = n - 1;
    // Weights {1, 3} give 0.25, then 1.0: p = 0.2 picks sampler 0, while p = 0.25 picks sampler 1.
    double cumulative = weights[0] / total;
    for (int i = 0; i < n; ++i) {
        if (i > 0) cumulative = cumulative + weights[i] / total;
        // A NaN sum (all-zero weights give 0/0) fails every comparison, and p can be exactly 1.0;
        // both leave the last sampler chosen.
        if (cumulative > p) {
            chosen = i;
            break;
        }
    }
    // The chosen sampler continues from the state that drawing p has already advanced.
    return samplers[chosen](seed);
}

}  // extern "C"
