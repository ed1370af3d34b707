/*
 * sampling.h - reproducible random samplers on a caller-owned generator state.
 *
 * Every draw takes the generator state by pointer as its last parameter and
 * advances it in place.  The library keeps no state of its own, so a run is a
 * pure function of its seed and of the order of the calls, and threads that
 * each own a state may draw at the same time.  Results are bit-exact: every
 * formula is evaluated in a fixed order, each operation rounded on its own.
 *
 * The state: any nonzero 64-bit value.  A state of 0 is replaced by
 * SAMPLING_ZERO_STATE_REPLACEMENT before the generator steps, so a zero state
 * draws exactly as if it had been seeded with that constant (instead of
 * returning zeros, NaN normals, or never finishing a gamma draw).
 *
 * The header is plain C and may be used from C, C++ and foreign-function
 * interfaces.  Parameters outside a distribution's domain are not refused:
 * they give what the floating-point arithmetic gives, as noted per function.
 */
#ifndef SAMPLING_SAMPLING_H
#define SAMPLING_SAMPLING_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A zero state is replaced by this nonzero constant before each step. */
#define SAMPLING_ZERO_STATE_REPLACEMENT UINT64_C(0x9E3779B97F4A7C15)

/* A sampler for sample_mixture: draws one value from the state it is given. */
typedef double (*sampler_fn)(uint64_t *seed);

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

/* ---- Array statistics ----------------------------------------------------- */
/* One double accumulator adds the elements in index order (no pairwise or
 * compensated summation), so results are reproducible to the bit. */

/* Sum of array[0..n-1], starting from 0.0.  n <= 0: 0.0, nothing is read. */
double array_sum(const double *array, int n);

/* dst[i] = src[0] + ... + src[i].  dst may be src (in place).
 * n < 1: nothing is read or written. */
void array_cumsum(const double *src, double *dst, int n);

/* array_sum / n.  n = 0: NaN; n < 0: -0.0. */
double array_mean(const double *array, int n);

/* Population standard deviation (divisor n), two passes around the mean.
 * n = 0: NaN; n < 0: -0.0. */
double array_std(const double *array, int n);

/* Population standard deviation around a given mean, in one pass:
 * sqrt(sum of (array[i] - mean)^2 / n).  array_std(a, n) is
 * array_std_about(a, n, array_mean(a, n)).  n = 0: NaN; n < 0: -0.0. */
double array_std_about(const double *array, int n, double mean);

/* ---- Mixture --------------------------------------------------------------- */

/* Draws one unit uniform p, picks the first i whose cumulative normalised
 * weight (weights[0]/total + ... + weights[i]/total) is strictly greater than
 * p, or the last sampler if none is, and returns samplers[i](seed).  Steps:
 * 1 plus the chosen sampler's.  All-zero or NaN weights pick the last
 * sampler.  n < 1: returns NaN, calls nothing, leaves the state unchanged.
 * Allocates nothing. */
double sample_mixture(const sampler_fn *samplers, const double *weights, int n, uint64_t *seed);

/* ---- Jump-ahead and parallel fills --------------------------------------- */

/* Advances the state by `steps` generator steps in O(log steps) time, to
 * exactly where `steps` unit uniforms would leave it (2^64 - 1 steps, the
 * period, leave a nonzero state unchanged).  A zero state is replaced as by
 * the step, unless steps is 0. */
void sample_jump(uint64_t steps, uint64_t *seed);

/* The fills: out[0..n-1] = n draws of one sampler, and the state left where
 * n calls of that sampler would leave it.  Array and state are bit for bit
 * those of the loop `for (i = 0; i < n; i++) out[i] = sample_X(..., seed);`
 * for every thread count.  threads < 1 means the hardware's concurrency.
 * n < 1 writes nothing and leaves the state unchanged.  Extra memory is
 * bounded by threads times a fixed window (about 560 KB a thread for gamma,
 * beta and laplace, nothing for the others), whatever n is.  Gamma-family
 * fills run in parallel for shapes of 1 and above; below 1 (the boost), and
 * for shapes near 1 on many threads, they draw on the calling thread. */
void sample_fill_unit_uniform(double *out, int n, int threads, uint64_t *seed);
void sample_fill_uniform(double start, double end, double *out, int n, int threads, uint64_t *seed);
void sample_fill_unit_normal(double *out, int n, int threads, uint64_t *seed);
void sample_fill_normal(double mean, double sigma, double *out, int n, int threads, uint64_t *seed);
void sample_fill_lognormal(double logmean, double logsigma, double *out, int n, int threads, uint64_t *seed);
void sample_fill_normal_from_90_ci(double low, double high, double *out, int n, int threads, uint64_t *seed);
void sample_fill_to(double low, double high, double *out, int n, int threads, uint64_t *seed);
void sample_fill_gamma(double alpha, double *out, int n, int threads, uint64_t *seed);
void sample_fill_beta(double a, double b, double *out, int n, int threads, uint64_t *seed);
void sample_fill_laplace(double successes, double failures, double *out, int n, int threads, uint64_t *seed);

#ifdef __cplusplus
}
#endif

#endif /* SAMPLING_SAMPLING_H */
