/*
 * fills.h - jump-ahead and the array fills on several threads.
 *
 * Public and installed; sampling.h includes it with the rest of the
 * interface (include that).  Plain C.
 */
#ifndef SAMPLING_FILLS_H
#define SAMPLING_FILLS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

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
 * 1.1 MB for beta, laplace and PERT, 400 KB for Poisson and binomial above
 * their switches, 1.2 MB for Student's t, nothing for the others), whatever
 * n is, and the discrete fill takes k doubles for its cumulative weights.
 * Gamma-family fills run in parallel for shapes of 1 and above; below 1
 * (the boost), and for shapes near 1 on many threads, they draw on the
 * calling thread.  PERT fills by sample_fill_beta (so in parallel where it
 * is: both shapes above about 2.1 on 2 threads, 2.6 on 15, i.e. a mode
 * near the middle), then applies its transform in parallel.  Triangular,
 * exponential, Weibull, Bernoulli and discrete take 1 step a draw and fill
 * in parallel (discrete sums the weights and forms their cumulative sums
 * once for the whole fill: a draw costs O(log k) where no weight is
 * negative, O(k) where one is).  Poisson below a mean of 10 and binomial
 * below trials * min(p, 1 - p) = 10 take 1 step a draw and fill in
 * parallel; above, their rejection candidates take 2 steps each and fill in
 * parallel too.  Student's t fills in parallel by blocks of the stream from
 * dof 2 on (below, on the calling thread); dof = +inf is the unit normal
 * fill.
 *
 * A long fill is watched and stopped between pieces: a fill of n gives the
 * array and state of fills of its pieces in turn (out, then out + m, ...,
 * on the same state), so a caller who fills in pieces of, say, 2^22 draws
 * can show progress or stop after any piece, with the bits of one call.
 * The self-test and the Python package fill so. */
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

#ifdef __cplusplus
}
#endif

#endif /* SAMPLING_FILLS_H */
