/*
 * samplers.h - the single draws: unit draws, location-scale, gamma and
 * beta, the mixture and the distributions people elicit.
 *
 * Public and installed; sampling.h includes it with the rest of the
 * interface (include that).  Plain C.  What every draw shares (the state,
 * its steps, bit-exact results): sampling.h.
 */
#ifndef SAMPLING_SAMPLERS_H
#define SAMPLING_SAMPLERS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A sampler for sample_mixture: draws one value from the state it is given. */
typedef double (*sample_sampler_fn)(uint64_t *seed);

/* The older name of sample_sampler_fn, kept for callers that use it. */
typedef sample_sampler_fn sampler_fn;

/* ---- Unit draws --------------------------------------------------------- */

/* Uniform on (0, 1]: the next state times 2^-64, rounded to nearest.  1 step.
 * The smallest value is 2^-64; exactly 1.0 can occur. */
double sample_unit_uniform(uint64_t *seed);

/* Standard normal by the sine branch of Box-Muller.  2 steps (radius, then
 * angle).  Always finite: |result| <= sqrt(128 ln 2), about 9.42. */
double sample_unit_normal(uint64_t *seed);

/* ---- Location-scale samplers -------------------------------------------- */

/* u * (end - start) + start.  1 step.  start > end maps onto the reversed
 * interval; NaN or infinite bounds give NaN or infinities. */
double sample_uniform(double start, double end, uint64_t *seed);

/* z * sigma + mean with z a unit normal.  2 steps.  A negative sigma mirrors
 * the draw (same distribution); sigma 0 returns mean. */
double sample_normal(double mean, double sigma, uint64_t *seed);

/* exp of sample_normal(logmean, logsigma).  2 steps.  Overflows to +inf for
 * large exponents. */
double sample_lognormal(double logmean, double logsigma, uint64_t *seed);

/* Normal whose 5th and 95th percentiles are low and high: mean (low+high)/2,
 * sigma (high-low)/3.2897072539029453.  2 steps.  high < low mirrors it. */
double sample_normal_from_90_ci(double low, double high, uint64_t *seed);

/* Lognormal whose 5th and 95th percentiles are low and high: exp of
 * sample_normal_from_90_ci(ln low, ln high).  2 steps.  A bound <= 0 gives
 * infinite or NaN logarithms and so 0, +inf or NaN. */
double sample_to(double low, double high, uint64_t *seed);

/* ---- Gamma, beta and rule of succession ---------------------------------- */

/* Gamma(alpha, scale 1) by Marsaglia-Tsang rejection with the squeeze, and
 * for alpha < 1 the boost gamma(1 + alpha) * u^(1/alpha).  Steps: 3 per
 * candidate (2 when the candidate has v <= 0), plus 1 for the boost.
 * alpha NaN or <= 0: returns NaN at once and leaves the state untouched.
 * Tiny alpha (e.g. 1e-300) underflows to 0; alpha = +inf gives +inf. */
double sample_gamma(double alpha, uint64_t *seed);

/* Beta(a, b) as x / (x + y), x = sample_gamma(a) drawn first, then
 * y = sample_gamma(b).  Bad shapes give NaN (and the bad shape's gamma
 * draws nothing); two gammas that underflow to 0 give NaN (0/0). */
double sample_beta(double a, double b, uint64_t *seed);

/* Rule of succession: the beta(successes + 1, failures + 1) draw, bit for
 * bit equal to sample_beta(successes + 1.0, failures + 1.0). */
double sample_laplace(double successes, double failures, uint64_t *seed);

/* ---- Mixture --------------------------------------------------------------- */

/* Draws one unit uniform p, picks the first i whose cumulative normalised
 * weight (weights[0]/total + ... + weights[i]/total) is strictly greater than
 * p, or the last sampler if none is, and returns samplers[i](seed).  Steps:
 * 1 plus the chosen sampler's.  All-zero weights, or weights whose total is
 * NaN (a NaN weight, +inf with -inf), pick the last sampler.  n < 1, or a
 * total of +-inf (an infinite weight, or finite weights whose sum
 * overflows): returns NaN, calls nothing, leaves the state unchanged.
 * Allocates nothing. */
double sample_mixture(const sample_sampler_fn *samplers, const double *weights, int n, uint64_t *seed);

/* ---- The distributions people elicit -------------------------------------- */
/* A parameter outside the domain given with each gives NaN at once and leaves
 * the state untouched. */

/* Beta-PERT with lambda 4: low + (high - low) * sample_beta(alpha, beta),
 * alpha = 1 + 4 (mode - low) / (high - low), beta = 1 + 4 (high - mode) /
 * (high - low) (each share taken first: a mode at a bound gives exactly 1
 * and 5); mean (low + 4 mode + high) / 6.  Steps: the beta's.  Within
 * [low, high].  low = mode = high gives low and takes no steps.  A mode
 * outside [low, high] (low > high among them), a NaN or infinite bound, or
 * high - low overflowing: NaN, no steps. */
double sample_pert(double low, double mode, double high, uint64_t *seed);

/* Triangular on [low, high] with its peak at mode, by the inverse
 * distribution function of one unit uniform u.  1 step.  u = 1 gives
 * exactly high; a mode at low or at high is exact (one side only); within
 * [low, high].  low = mode = high gives low (1 step).  Outside the domain
 * as sample_pert: NaN, no steps. */
double sample_triangular(double low, double mode, double high, uint64_t *seed);

/* values[i] with probability weights[i] / total: the i that sample_mixture
 * would choose for the same weights and state (the same rule, one unit
 * uniform).  1 step.  O(n) a draw (the weights are summed, then scanned).
 * n < 1, a null array, or a weights' total of +-inf (as sample_mixture):
 * NaN, no steps. */
double sample_discrete(const double *values, const double *weights, int n, uint64_t *seed);

/* 1.0 when the unit uniform u is <= p, else 0.0.  1 step.  p <= 0: never
 * (0.0), p >= 1: always (1.0), both still 1 step.  p NaN: NaN, no steps. */
double sample_bernoulli(double p, uint64_t *seed);

/* Exponential with the given rate: (0 - ln u) / rate.  1 step.  u = 1 gives
 * +0; at most 44.37 / rate (u = 2^-64).  rate = +inf gives 0; a tiny rate
 * overflows to +inf.  rate NaN or <= 0: NaN, no steps. */
double sample_exponential(double rate, uint64_t *seed);

/* Weibull: scale * (0 - ln u)^(1 / shape).  1 step.  u = 1 gives 0;
 * shape = +inf gives scale; small shapes overflow to +inf.  shape or scale
 * NaN or <= 0, or scale = +inf: NaN, no steps. */
double sample_weibull(double shape, double scale, uint64_t *seed);

/* Poisson(mean) as a double.  Below 10, inversion: 1 step.  From 10 on,
 * Hormann's transformed rejection with squeeze (PTRS): 2 steps a candidate,
 * 1.33 candidates a draw on average at mean 10, 1.12 from 1000 on.  The
 * log probabilities use Stirling's error and a deviance series, no lgamma.
 * mean NaN, < 0, > 2^52 or infinite: NaN, no steps.  mean = 0 gives 0
 * (1 step). */
double sample_poisson(double mean, uint64_t *seed);

/* Binomial(trials, p) as a double; p > 1/2 counts the failures of 1 - p and
 * reflects (trials - k).  With m = trials * min(p, 1 - p): below 10,
 * inversion, 1 step; from 10 on, Hormann's transformed rejection (BTRS),
 * 2 steps a candidate (1.3 to 1.4 candidates a draw at m = 10, 1.13 for
 * large m).  trials must be a whole number from 0 to 2^53 and p in [0, 1];
 * otherwise (NaN, infinities included): NaN, no steps.  p = 0, p = 1 and
 * trials = 0 give 0, trials and 0 (1 step). */
double sample_binomial(double trials, double p, uint64_t *seed);

/* Student's t: z / sqrt(2 g / dof), z = sample_unit_normal drawn first, then
 * g = sample_gamma(dof / 2).  Steps: 2 plus the gamma's.  dof = +inf gives
 * z (2 steps).  Tiny dof can give +-inf.  dof NaN or dof / 2 not above 0:
 * NaN, no steps. */
double sample_student_t(double dof, uint64_t *seed);

#ifdef __cplusplus
}
#endif

#endif /* SAMPLING_SAMPLERS_H */
