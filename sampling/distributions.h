/*
 * distributions.h - every family as a value: its distribution function,
 * survival function, quantile function, density, mean and variance, and
 * its draws; the metalog from a few quantiles.
 *
 * Public and installed; sampling.h includes it with the rest of the
 * interface (include that).  Plain C.  The value itself, sampling_dist,
 * and the families' numbers: dist_value.h.
 *
 * The functions here are the library's own, built from IEEE-754 basic
 * operations and the library's own log, exp, sin and pow, so their results
 * are the same bits on every IEEE-754 machine.  Where a family's draw has a
 * closed-form inverse (the uniforms, the normal family, triangular,
 * exponential, Weibull, metalog) the quantile is that formula; elsewhere it
 * is a safeguarded iteration with a fixed rule (never a time or a tolerance
 * that depends on the machine).  docs/reference.md lists each family's
 * support, methods and measured accuracy.
 */
#ifndef SAMPLING_DISTRIBUTIONS_H
#define SAMPLING_DISTRIBUTIONS_H

#include <stdint.h>

#include "sampling/dist_value.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Constructors: one a family, named after its draw, with the same
 * parameters in the same order.  They check nothing: dist_check does. */
sampling_dist dist_unit_uniform(void);
sampling_dist dist_uniform(double start, double end);
sampling_dist dist_unit_normal(void);
sampling_dist dist_normal(double mean, double sigma);
sampling_dist dist_lognormal(double logmean, double logsigma);
sampling_dist dist_normal_from_90_ci(double low, double high);
sampling_dist dist_to(double low, double high);
sampling_dist dist_gamma(double alpha);
sampling_dist dist_beta(double a, double b);
sampling_dist dist_laplace(double successes, double failures);
sampling_dist dist_pert(double low, double mode, double high);
sampling_dist dist_triangular(double low, double mode, double high);
sampling_dist dist_discrete(const double *values, const double *weights, int k);
sampling_dist dist_bernoulli(double p);
sampling_dist dist_exponential(double rate);
sampling_dist dist_weibull(double shape, double scale);
sampling_dist dist_poisson(double mean);
sampling_dist dist_binomial(double trials, double p);
sampling_dist dist_student_t(double dof);

/* The family's name, "normal" for SAMPLING_DIST_NORMAL; "unknown" for a
 * value that is none.  A static string. */
const char *dist_family_name(int family);

/* SAMPLING_OK when the parameters are inside the family's domain, else
 * SAMPLING_ERROR_RANGE (the operations below then give NaN), or
 * SAMPLING_ERROR_NULL for d NULL or a discrete family without its arrays. */
int dist_check(const sampling_dist *d);

/* ---- Draws: the bits and steps of the family's sample_ and sample_fill_
 * functions with the same parameters (the metalog: by inversion of one
 * unit uniform). */
double dist_sample(const sampling_dist *d, uint64_t *seed);
void dist_fill(const sampling_dist *d, double *out, int n, int threads, uint64_t *seed);

/* ---- The metalog ---------------------------------------------------------- */

/* One draw of the metalog with coefficients a[0 .. k-1] (k in 2 .. 16) and
 * bounds low and high (-inf and +inf where unbounded): its quantile at one
 * unit uniform, 1 step.  NaN and no step for coefficients outside the
 * domain (dist_check of the value). */
double sample_metalog(const double *a, int k, double low, double high, uint64_t *seed);
void sample_fill_metalog(const double *a, int k, double low, double high, double *out, int n, int threads,
                         uint64_t *seed);

/* ---- Evaluation.  NaN for d outside its domain (dist_check) or a NaN
 * argument. */

/* P(X <= x). */
double dist_cdf(const sampling_dist *d, double x);
/* P(X > x), accurate in the upper tail (not 1 - cdf). */
double dist_sf(const sampling_dist *d, double x);
/* The smallest x with cdf(x) >= p: p = 0 and 1 give the ends of the
 * support (-inf and +inf where unbounded); NaN for p outside [0, 1].  For
 * the counts and the discrete family a value of the support itself. */
double dist_quantile(const sampling_dist *d, double p);
/* The density at x; for the counts and the discrete family the probability
 * mass at x (0 off the support). */
double dist_pdf(const sampling_dist *d, double x);
/* The mean and variance, exact formulas; +inf or NaN where undefined
 * (Student's t: the mean NaN for dof <= 1, the variance +inf for
 * 1 < dof <= 2 and NaN for dof <= 1). */
double dist_mean(const sampling_dist *d);
double dist_variance(const sampling_dist *d);

/* The array forms: out[i] = dist_cdf(d, x[i]) and so on for i < n, on up to
 * `threads` threads (< 1: every CPU), the same bits for any thread count.
 * n < 1 writes nothing; x and out may be the same array (not otherwise
 * overlapping). */
void dist_cdf_fill(const sampling_dist *d, const double *x, double *out, int n, int threads);
void dist_sf_fill(const sampling_dist *d, const double *x, double *out, int n, int threads);
void dist_quantile_fill(const sampling_dist *d, const double *p, double *out, int n, int threads);
void dist_pdf_fill(const sampling_dist *d, const double *x, double *out, int n, int threads);

#ifdef __cplusplus
}
#endif

#endif /* SAMPLING_DISTRIBUTIONS_H */
