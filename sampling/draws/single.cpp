// single.cpp - the single draws of sampling.h, one value each, and the
// mixture: each the formula of draws/ that the fills take too.
#include "sampling/samplers.h"

#include "sampling/draws/counts.h"
#include "sampling/draws/elicited.h"
#include "sampling/draws/gamma.h"
#include "sampling/draws/location_scale.h"
#include "sampling/draws/sum.h"
#include "sampling/draws/units.h"

namespace core = sampling::core;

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

double sample_mixture(const sampler_fn *samplers, const double *weights, int n, uint64_t *seed) {
    if (n < 1) return core::not_a_number;
    const double total = core::sum_in_order(weights, n);
    if (core::total_is_bad(total)) return core::not_a_number;
    const double p = core::unit_uniform(seed);
    return samplers[core::cumulative_pick(weights, n, total, p)](seed);
}

double sample_discrete(const double *values, const double *weights, int n, uint64_t *seed) {
    return core::discrete_draw(values, weights, n, seed);
}

double sample_pert(double low, double mode, double high, uint64_t *seed) {
    return core::pert_draw(low, mode, high, seed);
}

double sample_triangular(double low, double mode, double high, uint64_t *seed) {
    return core::triangular_draw(low, mode, high, seed);
}

double sample_exponential(double rate, uint64_t *seed) { return core::exponential_draw(rate, seed); }

double sample_weibull(double shape, double scale, uint64_t *seed) {
    return core::weibull_draw(shape, scale, seed);
}

double sample_bernoulli(double p, uint64_t *seed) { return core::bernoulli_draw(p, seed); }

double sample_poisson(double mean, uint64_t *seed) { return core::poisson_draw(mean, seed); }

double sample_binomial(double trials, double p, uint64_t *seed) {
    return core::binomial_draw(trials, p, seed);
}

double sample_student_t(double dof, uint64_t *seed) { return core::student_t_draw(dof, seed); }

}  // extern "C"
