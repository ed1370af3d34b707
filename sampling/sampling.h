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
 * for every thread count.  threads < 1 means every CPU this process may use
 * (sampling_available_cpus), and a count above that is treated as that many;
 * those are the most a fill uses: a fill whose draws would take less than
 * about 0.4 ms on one thread stays on the calling thread, as does a fill
 * called from inside a model.
 * n < 1 writes nothing and leaves the state unchanged.  Extra memory is
 * bounded by threads times a fixed window (about 550 KB a thread for gamma,
 * 1.1 MB for beta and laplace, nothing for the others), whatever n is.  Gamma-family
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

/* ---- Threads --------------------------------------------------------------- */

/* The CPUs this process may use: the CPUs of the calling thread's affinity
 * mask, limited by a cgroup CPU quota where one is set (quota / period,
 * rounded up), or the online CPUs when the mask cannot be read.  At least 1,
 * at most 1024.  The mask is read at every call, the quota at most once a
 * second.  threads < 1 in a fill or a model run means this many.
 *
 * The helper threads of the fills and model runs come from a pool started on
 * first use and kept between calls (it holds threads, no states); a call
 * takes the helpers idle at its start, so calls from several threads at once
 * share them, and the helpers follow the caller's affinity mask.  A call
 * made from inside a model runs on that model's thread. */
int sampling_available_cpus(void);

/* ---- Status codes ----------------------------------------------------------- */
/* Returned by the model runs and the histogram; nothing is called or written
 * when one of the errors is returned. */

#define SAMPLING_OK 0
#define SAMPLING_ERROR_NULL 1   /* a pointer that must not be null is null */
#define SAMPLING_ERROR_COUNT 2  /* a count is negative, or k or bins below 1 */
#define SAMPLING_ERROR_RANGE 3  /* simulations past the last stream of a seed */
#define SAMPLING_ERROR_BOUNDS 4 /* histogram bounds not finite with low < high */

/* ---- Model runs: one stream per simulation ---------------------------------- */
/* Simulation `index` of a run draws from its own stream: the state
 * sample_model_state(seed, index), which owns the next 2^32 steps.  Its
 * numbers therefore depend on (seed, index) alone, not on the thread that
 * runs it, the order, the thread count or how the index range is split
 * between calls, processes or machines; and any simulation can be replayed
 * alone.  These streams are not the draws of one state used for one
 * simulation after another: a run of n simulations is NOT the loop
 * `for (i = 0; i < n; i++) out[i] = model(ctx, &seed);`.
 *
 * The model is called exactly once per simulation, from several threads at
 * once: it must draw only from the state it is given, treat the context as
 * read-only (or guard what it changes), and not throw. */

#define SAMPLING_MODEL_STREAM_BITS 32
/* Steps each simulation's stream owns: 2^32. */
#define SAMPLING_MODEL_STREAM_STEPS (UINT64_C(1) << SAMPLING_MODEL_STREAM_BITS)
/* Streams of one seed: simulation indexes run over [0, 2^32). */
#define SAMPLING_MODEL_STREAMS (UINT64_C(1) << (64 - SAMPLING_MODEL_STREAM_BITS))

/* A model: draws one simulation from the state it is given, returns its
 * outcome. */
typedef double (*model_fn)(void *context, uint64_t *seed);

/* A model with k outcomes: draws one simulation and writes row[0..k-1]. */
typedef void (*model_rows_fn)(void *context, uint64_t *seed, double *row);

/* The state simulation `index` starts from: seed advanced by index * 2^32
 * steps, exactly sample_jump(index << 32, &seed) (so a zero seed stays 0 for
 * index 0, and is replaced before jumping otherwise). */
uint64_t sample_model_state(uint64_t seed, uint64_t index);

/* Runs simulations first .. first + n - 1 on `threads` threads (< 1: every
 * CPU, sampling_available_cpus; never more than that): out[j] = model(context, &s) with
 * s = sample_model_state(seed, first + j).  The calling thread runs the first
 * simulations itself, timing them, and wakes helpers for the rest only when
 * they would take long enough (about 0.4 ms on one thread) to pay.  The same bits for every thread
 * count, and one call equals its range run in pieces and concatenated.
 * Returns SAMPLING_OK; n = 0 is a successful no-op.  Errors, with nothing
 * called or written: SAMPLING_ERROR_COUNT for n < 0, SAMPLING_ERROR_NULL for
 * a null model or out with n >= 1, SAMPLING_ERROR_RANGE when
 * first + n > SAMPLING_MODEL_STREAMS (first itself past it included). */
int sample_model(model_fn model, void *context, uint64_t seed, uint64_t first, double *out, int n,
                 int threads);

/* The same with k outcomes a simulation: out holds n rows of k, row j at
 * out + j * k, written by model(context, &s, row).  k < 1 is
 * SAMPLING_ERROR_COUNT; otherwise the codes of sample_model. */
int sample_model_rows(model_rows_fn model, void *context, int k, uint64_t seed, uint64_t first, double *out,
                      int n, int threads);

/* ---- Quantiles and histograms ------------------------------------------------ */

/* The k quantiles of array[0..n-1] at probabilities[0..k-1], by linear
 * interpolation between order statistics: with x the sorted values,
 * h = (n - 1) * p, j = floor(h), g = h - j, out[i] is x[j] when g = 0, else
 * x[j] + g * (x[j+1] - x[j]), evaluated in that order.  p = 0 gives the
 * minimum, p = 1 the maximum; probabilities need not be sorted.
 * REORDERS array in place (by selection, never a full sort, no allocation:
 * expected O(n log m) for the m positions of up to 64 probabilities, which
 * are taken 64 at a time).
 * NaN results: for every p when n < 1, when array or probabilities is null,
 * or when the array holds a NaN (the array is then left as it was); for one
 * p that is NaN or outside [0, 1].  Infinities: an interval from -inf to a
 * finite value gives -inf, and between equal infinities that infinity (where
 * the formula would give NaN); from -inf to +inf it gives NaN.
 * k < 1 or out null: nothing is done. */
void array_quantiles(double *array, int n, const double *probabilities, int k, double *out);

/* Edge i (0 <= i <= bins) of the histogram's equal-width bins:
 * low + i * ((high - low) / bins), with edge bins exactly high.  bins < 1
 * or i outside [0, bins]: NaN. */
double array_histogram_edge(double low, double high, int bins, int i);

/* Counts of array[0..n-1] in `bins` equal-width bins from low to high:
 * counts[b] = how many values have edge(b) <= x < edge(b + 1), the last bin
 * also holding x = high (edges as array_histogram_edge gives them).  Values
 * below low, above high, or NaN are not counted; *left_out (when not null)
 * is how many.  Every count is written, from 0.  Returns SAMPLING_OK, or
 * with nothing written: SAMPLING_ERROR_COUNT for n < 0 or bins < 1,
 * SAMPLING_ERROR_NULL for a null counts (or array with n >= 1),
 * SAMPLING_ERROR_BOUNDS unless low and high are finite, low < high and
 * high - low is finite. */
int array_histogram(const double *array, int n, double low, double high, int bins, uint64_t *counts,
                    uint64_t *left_out);

#ifdef __cplusplus
}
#endif

#endif /* SAMPLING_SAMPLING_H */
