/*
 * model_runs.h - model runs with one stream per simulation, labelled
 * inputs, runs that stop when precise enough, and Sobol' sensitivity
 * indices.
 *
 * Public and installed; sampling.h includes it with the rest of the
 * interface (include that).  Plain C.  The status codes they return:
 * status.h; the streams' and labels' sizes: streams.h.
 */
#ifndef SAMPLING_MODEL_RUNS_H
#define SAMPLING_MODEL_RUNS_H

#include <stdint.h>

#include "sampling/dist_value.h"
#include "sampling/status.h"
#include "sampling/streams.h"

#ifdef __cplusplus
extern "C" {
#endif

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
typedef double (*sample_model_fn)(void *context, uint64_t *seed);

/* A model with k outcomes: draws one simulation and writes row[0..k-1]. */
typedef void (*sample_model_rows_fn)(void *context, uint64_t *seed, double *row);

/* The older names of the two, kept for callers that use them. */
typedef sample_model_fn model_fn;
typedef sample_model_rows_fn model_rows_fn;

/* The state simulation `index` starts from: the mixed seed advanced by
 * index * 2^32 steps, exactly s = sample_seed(seed); sample_jump(index << 32,
 * &s).  Mixing first makes the streams of seeds that differ in a few bits,
 * or XOR to zero, unrelated, and simulation 0 of a small seed like any
 * other simulation. */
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
int sample_model(sample_model_fn model, void *context, uint64_t seed, uint64_t first, double *out, int n,
                 int threads);

/* The same with k outcomes a simulation: out holds n rows of k, row j at
 * out + j * k, written by model(context, &s, row).  k < 1 is
 * SAMPLING_ERROR_COUNT; otherwise the codes of sample_model. */
int sample_model_rows(sample_model_rows_fn model, void *context, int k, uint64_t seed, uint64_t first,
                      double *out, int n, int threads);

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

/* Where label `label` of simulation `index` starts: sample_seed(seed)
 * jumped by index * 2^32 + label * 2^20 steps (as sample_jump; label 0 is
 * sample_model_state(seed, index)).  A label at or past
 * SAMPLING_INPUT_LABELS: SAMPLING_INPUT_FALLBACK_STATE. */
uint64_t sample_input_state(uint64_t seed, uint64_t index, uint32_t label);

/* An input model: draws one simulation from the labels of sim, returns its
 * outcome. */
typedef double (*sample_input_model_fn)(void *context, sample_simulation *sim);

/* An input model with k outcomes: writes row[0..k-1]. */
typedef void (*sample_input_model_rows_fn)(void *context, sample_simulation *sim, double *row);

/* The older names of the two, kept for callers that use them. */
typedef sample_input_model_fn input_model_fn;
typedef sample_input_model_rows_fn input_model_rows_fn;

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
int sample_model_inputs(sample_input_model_fn model, void *context, uint64_t seed, uint64_t first,
                        double *out, int n, int threads);

/* The same with k outcomes a simulation, row j at out + j * k (as
 * sample_model_rows).  k < 1: SAMPLING_ERROR_COUNT. */
int sample_model_inputs_rows(sample_input_model_rows_fn model, void *context, int k, uint64_t seed,
                             uint64_t first, double *out, int n, int threads);

/* ---- A run described: plans, correlation, watch --------------------------------- */

/* How each labelled input's values are spread over a run's simulations
 * (sample_run's `plan`).  Each plan gives every label of every simulation a
 * coordinate u in (0, 1) that depends on (seed, simulation index, label)
 * alone, which sample_input_dist turns into a value by the distribution's
 * quantile; so every plan keeps the same bits for any thread count and
 * split of the range, and any simulation replays alone. */
#define SAMPLING_PLAN_RANDOM 0 /* plain Monte Carlo: each label draws from its stream */
/* Latin hypercube in blocks of plan_size N: simulation i of block
 * b = floor(i / N) gets u = (pi(i mod N) + v) / N for each label, pi a
 * pseudo-random permutation of [0, N) keyed by (seed, label, b) and v the
 * label stream's first uniform, in (0, 1).  A block's N values of a label
 * fall one in each of the N equal-probability strata; blocks are
 * independent hypercubes, whose spread gives an honest interval. */
#define SAMPLING_PLAN_LATIN 1
/* Scrambled Sobol' points: label l is dimension l of a Sobol' sequence
 * (Joe and Kuo's direction numbers), point index the simulation index,
 * scrambled by a nested uniform hash scramble keyed by the seed and the
 * dimension; u takes no step of the label's stream.  2^m simulations from
 * a multiple of 2^m are balanced (one point in each of 2^m equal cells);
 * several seeds give independent scrambles, whose spread gives the
 * interval. */
#define SAMPLING_PLAN_SOBOL 2

/* A labelled-input run in one struct: set it up with sample_run_init, set
 * the fields the run needs, and pass it to sample_run_model (or
 * sample_run_until, sample_run_sobol, sample_run_mpi).  Fields the library
 * adds later are given their plain defaults by sample_run_init, so a caller
 * that sets fields by name keeps working. */
typedef struct sample_run {
    sample_input_model_fn model;           /* one outcome a simulation; or NULL and rows_model */
    sample_input_model_rows_fn rows_model; /* k outcomes a simulation, when model is NULL */
    int k;                                 /* outcomes a simulation of rows_model (init: 1) */
    void *context;                         /* passed to the model */
    uint64_t seed;                         /* the seed whose streams the simulations draw from */
    uint64_t first;                        /* the first simulation's index (init: 0) */
    int threads;                           /* as in sample_model (init: 0, every CPU) */
    /* Called from the calling thread between the chunks of simulations it
     * runs, about every 50 ms of a longer run (never inside a simulation),
     * with the simulations done so far of `total`; a nonzero return stops
     * the run: no simulation is started after the stop is seen, and those
     * begun finish.  NULL (init): not watched. */
    int (*watch)(void *watch_context, int64_t done, int64_t total);
    void *watch_context; /* passed to watch */
    /* Where the run writes how many leading simulations it completed:
     * out[0 .. *done) (rows of k) hold their outcomes, the bits an unwatched
     * run gives; n on success, less when stopped, 0 when nothing ran.  NULL
     * (init): not written. */
    int *done;
    int plan;       /* SAMPLING_PLAN_RANDOM (init), _LATIN or _SOBOL */
    int plan_size;  /* the Latin plan's block size N >= 1 (init: 0; unused by the others) */
    /* Labels that move together (correlation.h), read during the run and
     * never changed: it may serve several runs at once.  NULL (init):
     * every label independent. */
    const struct sample_correlation *correlation;
} sample_run;

/* Sets *run to a plain run: every field 0 or NULL but k = 1.  run NULL:
 * nothing. */
void sample_run_init(sample_run *run);

/* Runs simulations run->first .. run->first + n - 1 into out (n outcomes,
 * or n rows of k).  A plain run (the random plan, no correlation) gives the
 * bits of sample_model_inputs (model) or sample_model_inputs_rows
 * (rows_model) with the same fields, which are this run without a watch;
 * a plan or a correlation changes only what sample_input_dist returns.
 * Returns their codes, and SAMPLING_STOPPED when the watch stopped the run
 * before its last simulation, with *done the leading simulations completed
 * (simulations past them may have been written too).  Errors, nothing
 * called or written: run NULL, or model and rows_model both NULL or both
 * set: SAMPLING_ERROR_NULL; rows_model with k < 1: SAMPLING_ERROR_COUNT;
 * a plan that is none of the three, or the Latin plan with plan_size < 1:
 * SAMPLING_ERROR_RANGE. */
int sample_run_model(const sample_run *run, double *out, int n);

/* A value of distribution d (distributions.h) for input `label` of the
 * simulation.  In a plain run, exactly dist_sample(d, sample_input(sim,
 * label)).  Under the Latin or Sobol' plan, or for a label of the run's
 * correlation, the label's first sample_input_dist in a simulation is
 * dist_quantile(d, u) with u the label's coordinate (its plan's, or the
 * correlation's Phi(z'), both in (0, 1)); the Latin plan's and the random
 * plan's coordinates take the label stream's first step, so its later
 * draws, by sample_input_dist (dist_sample) or sample_input, continue
 * after it, as a label drawn again does today.  A label whose stream the
 * model has drawn from by sample_input before its first sample_input_dist
 * still gets its coordinate, which then shares that first step: draw a
 * planned label through sample_input_dist first.  A label at or past
 * SAMPLING_INPUT_LABELS: as sample_input (a NaN outcome, SAMPLING_ERROR_LABEL).
 * sim NULL, d NULL or outside its family's domain: NaN. */
double sample_input_dist(sample_simulation *sim, uint32_t label, const sampling_dist *d);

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

/* Runs simulations 0 .. start - 1 of an input model, checks the target, and
 * doubles the count (capped at limit) until the target is met.  The checks
 * come at simulation counts only (start, 2 start, 4 start, ...), never at
 * times, so the count it stops at is a function of the seed and the model
 * alone: the same on any thread count.  out[0 .. *done) is then bit for bit
 * sample_model_inputs(model, context, seed, 0, out, *done, threads): the
 * run only appends.  Each check is made while the simulations up to the
 * next count already run; when it ends the run they are dropped, so the
 * model may also be called for simulations past *done (up to the next
 * count, within limit) and out[*done .. limit) may have been written.  Returns SAMPLING_OK when the target is met;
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
int sample_model_until(sample_input_model_fn model, void *context, uint64_t seed,
                       const sample_precision *target, int start, int limit, double *out, int *done,
                       int threads);

/* sample_model_until for a described run: simulations run->first on, with
 * its plan and correlation (every plan; with the Sobol' plan, a start that
 * is a power of two and first = 0 keep every checked count balanced).  out[0 .. *done) is then bit for
 * bit sample_run_model(run, out, *done).  Its codes, and
 * SAMPLING_ERROR_NULL for run NULL or a null model;
 * SAMPLING_ERROR_UNSUPPORTED, nothing run, for a rows_model or a watch
 * (the run's `done` field is not used: *done is); the run's own errors
 * (SAMPLING_ERROR_RANGE for a bad plan or a first + limit past the last
 * stream) before anything runs. */
int sample_run_until(const sample_run *run, const sample_precision *target, int start, int limit,
                     double *out, int *done);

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
int sample_sobol(sample_input_model_fn model, void *context, int factors, uint64_t seed, int n, int threads,
                 sample_sensitivity *out);

/* sample_sobol for a described run (its model, context, seed and threads):
 * the indices are defined for independent inputs drawn at random, so only
 * the random plan without a correlation is taken, and only first = 0 and
 * no watch; anything else is SAMPLING_ERROR_UNSUPPORTED, nothing called or
 * written.  run NULL or a null model: SAMPLING_ERROR_NULL. */
int sample_run_sobol(const sample_run *run, int factors, int n, sample_sensitivity *out);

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

#ifdef __cplusplus
}
#endif

#endif /* SAMPLING_MODEL_RUNS_H */
