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

#include "sampling/status.h"  /* SAMPLING_OK and the error codes */
#include "sampling/streams.h" /* the zero state's replacement, the streams and labels */

#ifdef __cplusplus
extern "C" {
#endif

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
 * 1 plus the chosen sampler's.  All-zero weights, or weights whose total is
 * NaN (a NaN weight, +inf with -inf), pick the last sampler.  n < 1, or a
 * total of +-inf (an infinite weight, or finite weights whose sum
 * overflows): returns NaN, calls nothing, leaves the state unchanged.
 * Allocates nothing. */
double sample_mixture(const sampler_fn *samplers, const double *weights, int n, uint64_t *seed);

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
 * 1.1 MB for beta, laplace and PERT, nothing for the others), whatever n
 * is.  Gamma-family fills run in parallel for shapes of 1 and above; below
 * 1 (the boost), and for shapes near 1 on many threads, they draw on the
 * calling thread.  PERT fills by sample_fill_beta (so in parallel where it
 * is: both shapes above about 2.1 on 2 threads, 2.6 on 15, i.e. a mode
 * near the middle), then applies its transform in parallel.  Triangular,
 * exponential, Weibull, Bernoulli and discrete take 1 step a draw and fill
 * in parallel (discrete sums the weights once for the whole fill).  Poisson
 * below a mean of 10 and binomial below trials * min(p, 1 - p) = 10 take
 * 1 step a draw and fill in parallel; above, and Student's t always
 * (except dof = +inf, the unit normal fill), draw on the calling thread:
 * their steps vary and no exact parallel path exists for them yet. */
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
void sample_fill_pert(double low, double mode, double high, double *out, int n, int threads, uint64_t *seed);
void sample_fill_triangular(double low, double mode, double high, double *out, int n, int threads,
                            uint64_t *seed);
void sample_fill_discrete(const double *values, const double *weights, int k, double *out, int n, int threads,
                          uint64_t *seed);
void sample_fill_bernoulli(double p, double *out, int n, int threads, uint64_t *seed);
void sample_fill_exponential(double rate, double *out, int n, int threads, uint64_t *seed);
void sample_fill_weibull(double shape, double scale, double *out, int n, int threads, uint64_t *seed);
void sample_fill_poisson(double mean, double *out, int n, int threads, uint64_t *seed);
void sample_fill_binomial(double trials, double p, double *out, int n, int threads, uint64_t *seed);
void sample_fill_student_t(double dof, double *out, int n, int threads, uint64_t *seed);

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

/* The status codes that the model runs, the histogram and the intervals
 * return: sampling/status.h. */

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
 * read-only (or guard what it changes), and not throw.
 *
 * The streams' sizes, SAMPLING_MODEL_STREAM_STEPS and SAMPLING_MODEL_STREAMS:
 * sampling/streams.h. */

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

/* ---- Labelled inputs: one stream per input of a simulation --------------------- */
/* Simulation i's stream (2^32 steps from sample_model_state(seed, i)) is cut
 * into SAMPLING_INPUT_LABELS input streams: label l owns the
 * SAMPLING_INPUT_STEPS steps from l * SAMPLING_INPUT_STEPS on, so label 0
 * starts where the simulation starts.  A model that takes each uncertain
 * input from a label of its own draws the same numbers for that input
 * whatever else it draws, adds or leaves out: two variants of a model run on
 * one seed are then compared simulation by simulation (common random
 * numbers), and a sensitivity design can swap one input's stream for
 * another simulation's (sample_sobol).
 *
 * The labels' count and sizes, SAMPLING_INPUT_LABELS, SAMPLING_INPUT_STEPS
 * and SAMPLING_INPUT_FALLBACK_STATE: sampling/streams.h. */

/* The simulation a model is running: handed to an input model by the runs
 * below, valid only during that call. */
typedef struct sample_simulation sample_simulation;

/* The state of input `label` in this simulation, to draw from.  The first
 * call for a label in a simulation gives the label's start; later calls give
 * the same state, where the last draw left it, so a label may be drawn from
 * many times (a loop of risk events under one label is one input).  A label
 * at or past SAMPLING_INPUT_LABELS gets a scratch state of its own, set to
 * SAMPLING_INPUT_FALLBACK_STATE at each such call (never another label's
 * state), the simulation's outcomes become NaN and the run returns
 * SAMPLING_ERROR_LABEL once every simulation has run.  sim NULL: NULL. */
uint64_t *sample_input(sample_simulation *sim, uint32_t label);

/* Where label `label` of simulation `index` starts: seed jumped by
 * index * 2^32 + label * 2^20 steps (as sample_jump; label 0 is
 * sample_model_state(seed, index)).  A label at or past
 * SAMPLING_INPUT_LABELS: SAMPLING_INPUT_FALLBACK_STATE. */
uint64_t sample_input_state(uint64_t seed, uint64_t index, uint32_t label);

/* An input model: draws one simulation from the labels of sim, returns its
 * outcome. */
typedef double (*input_model_fn)(void *context, sample_simulation *sim);

/* An input model with k outcomes: writes row[0..k-1]. */
typedef void (*input_model_rows_fn)(void *context, sample_simulation *sim, double *row);

/* sample_model for input models: out[j] = model(context, sim) with sim
 * simulation first + j, whose label l starts at
 * sample_input_state(seed, first + j, l).  The contract and codes of
 * sample_model: the same bits for every thread count and split of the range,
 * the model called once per simulation from several threads, errors calling
 * and writing nothing; a model that draws only from label 0 gives
 * sample_model's bits.  Besides: SAMPLING_ERROR_LABEL (see sample_input),
 * and SAMPLING_ERROR_RESOURCES, nothing called or written, when not even
 * the calling thread can have its label table (about 170 KB a thread).  Cost: a
 * label the model asks for costs one table step a simulation (a jump when
 * it is first asked for in a thread's chunk of simulations); labels it does
 * not ask for cost nothing. */
int sample_model_inputs(input_model_fn model, void *context, uint64_t seed, uint64_t first, double *out,
                        int n, int threads);

/* The same with k outcomes a simulation, row j at out + j * k (as
 * sample_model_rows).  k < 1: SAMPLING_ERROR_COUNT. */
int sample_model_inputs_rows(input_model_rows_fn model, void *context, int k, uint64_t seed, uint64_t first,
                             double *out, int n, int threads);

/* ---- Runs that stop when precise enough ---------------------------------------- */

#define SAMPLING_WATCH_MEAN 0     /* the mean, by array_mean_interval */
#define SAMPLING_WATCH_QUANTILE 1 /* the p-quantile, by array_quantile_interval */

/* A target: the interval of the watched estimate at `confidence` must be no
 * wider than 2 * half_width, or with `relative` nonzero no wider than
 * 2 * half_width * |estimate| (0.01: +-1%).  The estimate is array_mean, or
 * array_quantiles at p; the interval's half-width is (high - low) / 2. */
typedef struct {
    int watch;         /* SAMPLING_WATCH_MEAN or SAMPLING_WATCH_QUANTILE */
    double p;          /* the quantile's probability, in [0, 1] */
    double confidence; /* in (0, 1): 0.95 */
    double half_width; /* above 0 */
    int relative;      /* nonzero: half_width is a share of |estimate| */
} sample_precision;

/* Returned by sample_model_until when `limit` simulations were not enough. */
#define SAMPLING_NOT_PRECISE 10

/* Runs simulations 0 .. start - 1 of an input model, checks the target, and
 * doubles the count (capped at limit) until the target is met.  The checks
 * come at simulation counts only (start, 2 start, 4 start, ...), never at
 * times, so the count it stops at is a function of the seed and the model
 * alone: the same on any thread count.  out[0 .. *done) is then bit for bit
 * sample_model_inputs(model, context, seed, 0, out, *done, threads): the
 * run only appends.  Returns SAMPLING_OK when the target is met;
 * SAMPLING_NOT_PRECISE when limit simulations were run first (*done = limit,
 * every outcome written); a code of the run (SAMPLING_ERROR_LABEL,
 * SAMPLING_ERROR_RESOURCES) or SAMPLING_ERROR_NAN (a NaN outcome) as soon
 * as a run or a check meets it, with *done the simulations written.  Errors,
 * nothing run, *done 0: SAMPLING_ERROR_NULL for a null model, target, out
 * or done; SAMPLING_ERROR_COUNT for start < 1 or start > limit;
 * SAMPLING_ERROR_RANGE for a target outside its domain (watch unknown,
 * p outside [0, 1], confidence outside (0, 1), half_width not above 0, NaN
 * included).  Memory: for a quantile, a copy of the outcomes at each check
 * (array_quantile_interval reorders): *done doubles at the end, and
 * SAMPLING_ERROR_RESOURCES when it cannot be had; none for the mean. */
int sample_model_until(input_model_fn model, void *context, uint64_t seed, const sample_precision *target,
                       int start, int limit, double *out, int *done, int threads);

/* ---- Sensitivity: what drives the result --------------------------------------- */

/* One factor's variance-based indices, each with a 95% interval. */
typedef struct sample_sensitivity {
    double first, first_low, first_high; /* first-order index S: the share of the variance
                                            the factor explains alone */
    double total, total_low, total_high; /* total index ST: its share with all its
                                            interactions; ST >= S up to noise */
} sample_sensitivity;

/* Sobol' indices of labels 0 .. factors - 1 of an input model, written to
 * out[0 .. factors - 1].  Labels at or above `factors` are not factors: they
 * read the A row's streams in every run.  Design: row j of matrix A is
 * simulation 2j of the seed and row j of B simulation 2j + 1, so a larger n
 * keeps the earlier rows; run AB_i takes label i from B's row and every
 * other label from A's.  n * (factors + 2) model calls, on `threads`
 * threads (< 1: every CPU).  With f centred on the pooled mean m of f(A) and
 * f(B) and V their pooled variance (divisor 2n):
 *   S_i  = mean of (f(B) - m) * (f(AB_i) - f(A)) / V   (Saltelli et al. 2010)
 *   ST_i = mean of (f(A) - f(AB_i))^2 / 2 / V          (Jansen 1999)
 * The intervals are estimate -+ 1.96 standard errors by the delta method
 * (large n; a few thousand rows make them good).  The sums are of the
 * outcomes scaled by a power of two to the largest of them and, once
 * centred, by a power of two to the range of f(A) and f(B): nothing
 * overflows or vanishes, so the indices and intervals of c * f are those of
 * f while c * f stays finite and normal: the same bits for c a power of
 * two, up to rounding otherwise.  Sums run in row order within fixed blocks of
 * rows and the blocks' sums in block order: the same bits for every thread
 * count.  Memory: (factors + 2) * n doubles, and (6 factors + 2) doubles a
 * block of 1024 rows for the sums, all had before the first model call.
 * Returns SAMPLING_OK; errors, nothing called or written:
 * SAMPLING_ERROR_COUNT for factors < 1 or above SAMPLING_INPUT_LABELS or
 * n < 2, SAMPLING_ERROR_NULL for a null model or out,
 * SAMPLING_ERROR_RESOURCES when the memory cannot be had.
 * SAMPLING_ERROR_LABEL (a model asked for a label past the last) writes NaN
 * in every field, and so does SAMPLING_OK for outcomes with no finite
 * variance: f(A) and f(B) all equal, or an outcome NaN or infinite. */
int sample_sobol(input_model_fn model, void *context, int factors, uint64_t seed, int n, int threads,
                 sample_sensitivity *out);

/* The indices of a design run elsewhere (another process, another
 * language): rows[j * (factors + 2) + c] holds row j's f(A) (c = 0), f(B)
 * (c = 1) and f(AB_i) (c = 2 + i), as sample_sobol lays out its own run,
 * which it then hands to this.  The same estimators, scaling, intervals
 * and bits as sample_sobol; `threads` only spreads the sums.  SAMPLING_OK
 * (NaN fields when the outcomes have no finite variance: f(A) and f(B) all
 * equal, or an outcome NaN or infinite); errors, nothing written:
 * SAMPLING_ERROR_COUNT for factors < 1 or above SAMPLING_INPUT_LABELS or
 * n < 2, SAMPLING_ERROR_NULL for a null rows or out,
 * SAMPLING_ERROR_RESOURCES when the sums' memory cannot be had. */
int array_sobol(const double *rows, int n, int factors, int threads, sample_sensitivity *out);

/* Spearman's rank correlation of x[0..n-1] and y[0..n-1]: the Pearson
 * correlation of their ranks, tied values sharing their average rank.  NaN
 * for n < 2, a null array, a NaN in either array, a constant array, or when
 * its working memory (20 bytes an element) cannot be had. */
double array_rank_correlation(const double *x, const double *y, int n);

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

/* ---- Intervals ------------------------------------------------------------------ */

/* The standard normal's inverse distribution function: Wichura's rational
 * approximations (AS 241) carried in double-double after one log, within
 * 1.7 units in the last place.  0.5 gives exactly 0, 0 gives -inf, 1 +inf;
 * NaN or p outside [0, 1]: NaN. */
double normal_quantile(double p);

/* The distribution-free interval of the p-quantile: with B ~ Binomial(n, p)
 * and alpha = 1 - confidence, l = the smallest k with P(B <= k) >= alpha/2,
 * u = 1 + the smallest k with P(B <= k) >= 1 - alpha/2; *low = x_(l),
 * *high = x_(u) (1-based order statistics) and *coverage (when not null)
 * = P(B <= u - 1) - P(B <= l - 1) >= confidence.  Exact binomial sums for
 * every n: about 14 sqrt(n p (1 - p)) terms each side of the mode in
 * double-double, no normal approximation (a sum within 2^-70 of its
 * threshold counts as reaching it, so exact ties follow the definition).
 * REORDERS array: two selections, no sort, no allocation.  Returns
 * SAMPLING_OK, or SAMPLING_ERROR_TOO_FEW when n is too small for l >= 1 or
 * u <= n: that side is -inf or +inf, the coverage that of what is returned
 * (n = 1, p = 0.99 at 95%: [x_(1), +inf), 0.99).  SAMPLING_ERROR_NAN for a
 * NaN in the data: all three NaN, the array as it was.  Errors, checked in
 * this order, writing and reordering nothing: SAMPLING_ERROR_COUNT for
 * n < 1, SAMPLING_ERROR_NULL for a null array, low or high,
 * SAMPLING_ERROR_RANGE for p outside [0, 1] or confidence outside (0, 1)
 * (NaN included). */
int array_quantile_interval(double *array, int n, double p, double confidence, double *low, double *high,
                            double *coverage);

/* The large-n interval of the mean: mean -/+ z * s / sqrt(n), the mean as
 * array_mean, s the sample standard deviation (divisor n - 1, a second pass)
 * and z = normal_quantile(1 - alpha/2), taken as -normal_quantile(alpha/2).
 * It trusts the mean to be nearly normal, so it is poor for small n and
 * heavy tails: measured, the 95% interval of lognormal(0, 2) draws held the
 * mean 74% of the time at n = 100 and 91% at n = 10^4; of lognormal(0, 5),
 * as in the self-test, 7% and 21%.  Returns SAMPLING_OK;
 * SAMPLING_ERROR_TOO_FEW for n = 1: -inf and +inf; SAMPLING_ERROR_NAN, both
 * NaN, when the mean or s is not finite (a NaN or an infinity in the data,
 * or sums that overflow).  Errors as array_quantile_interval's (without p),
 * writing nothing. */
int array_mean_interval(const double *array, int n, double confidence, double *low, double *high);

#ifdef __cplusplus
}
#endif

#endif /* SAMPLING_SAMPLING_H */
