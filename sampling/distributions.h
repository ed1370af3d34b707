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

/* ---- The metalog, and fits to a few quantiles ------------------------------ */

/* The metalog through k points (probabilities[i], values[i]), k in 2 .. 16
 * (Keelin 2016): the quantile function
 *     M(y) = a1 + a2 L + a3 (y - 1/2) L + a4 (y - 1/2) + a5 (y - 1/2)^2
 *            + a6 (y - 1/2)^2 L + a7 (y - 1/2)^3 + a8 (y - 1/2)^3 L + ...,
 * L = ln(y / (1 - y)), with k terms, through every point exactly (the k x k
 * system solved by Gaussian elimination with partial pivoting).  low = -inf
 * and high = +inf: unbounded, x = M(y); low finite alone: x = low + e^M(y);
 * high finite alone: x = high - e^-M(y); both: x = low + (high - low) /
 * (1 + e^-M(y)), the points' values transformed back before the fit.
 *
 * Writes the value to *d and returns SAMPLING_OK; otherwise d is untouched
 * and the result is
 *  - SAMPLING_ERROR_NULL: probabilities, values or d null;
 *  - SAMPLING_ERROR_COUNT: k outside 2 .. 16;
 *  - SAMPLING_ERROR_RANGE: bounds that are not low < high (NaN, or both
 *    finite with high - low overflowing); probabilities outside (0, 1),
 *    values not finite, either not strictly increasing; a value not strictly
 *    inside (low, high); a singular system; or a fit whose M is not strictly
 *    increasing on (0, 1), whose density would be negative somewhere.  That
 *    is checked on dM/dL: positive at 10^4 probabilities evenly spread over
 *    (0, 1), at every 1/8 of L from +-8 to +-745 (y and 1 - y down to
 *    1e-323), and in the limits y -> 0 and y -> 1, where dM/dL tends to the
 *    sum of the L terms' coefficients times (-1/2)^n and (1/2)^n (n the
 *    power of y - 1/2 in the term).  Points at or near that edge (a density
 *    near 0 between them) are refused; Keelin's three-term condition
 *    |a3| / a2 < 1.66711 is this one.
 * dist_metalog_refusal gives the reason in a line (a static string), NULL
 * for points dist_metalog fits (d aside).
 *
 * The value's operations: the quantile is the formula above; cdf and sf
 * solve M(y) = x's transform for L by Newton's steps kept inside a bracket
 * (bisection where a step leaves it; at most 100 steps), the sf as 1 - y
 * computed directly; the pdf is 1 / (dx/dy) at that y; mean and variance
 * are the integrals of x(y) and (x(y) - mean)^2 over (0, 1) by the
 * double-exponential rule (385 nodes; relative error near 1e-15 for the
 * unbounded and the bounded metalogs, docs/reference.md has the measured
 * figures).  Bounded on one side only, the tail away from the bound grows as
 * (1 - y)^-A (below) or y^-A (above), A the limit of dM/dL there: the mean
 * is +inf (below) or -inf (above) for A >= 1, and the variance +inf for
 * A >= 1/2.  dist_check rechecks k, finite coefficients and the bounds, not
 * the fit's monotonicity: a value whose coefficients were written by hand
 * is the caller's to keep increasing. */
int dist_metalog(const double *probabilities, const double *values, int k, double low, double high,
                 sampling_dist *d);
const char *dist_metalog_refusal(const double *probabilities, const double *values, int k, double low,
                                 double high);

/* One draw of the metalog with coefficients a[0 .. k-1] (k in 2 .. 16) and
 * bounds low and high (-inf and +inf where unbounded): its quantile at one
 * unit uniform u in (0, 1] (sample_unit_uniform's), 1 step; u = 1 gives
 * high.  NaN and no step for coefficients outside the domain (dist_check of
 * the value), a null a or a null seed.  The fill is the loop of single
 * draws, bit for bit and state alike, on any number of threads (fills.h):
 * the unit uniform fill, then dist_quantile_fill in place; a null out
 * writes nothing. */
double sample_metalog(const double *a, int k, double low, double high, uint64_t *seed);
void sample_fill_metalog(const double *a, int k, double low, double high, double *out, int n, int threads,
                         uint64_t *seed);

/* The member of `family` whose quantiles come nearest k points
 * (probabilities[i], values[i]): SAMPLING_DIST_NORMAL (mean, sigma),
 * LOGNORMAL (logmean, logsigma), GAMMA (alpha: gamma(alpha, 1) has unit
 * scale), WEIBULL (shape, scale), PERT and TRIANGULAR (low, mode, high).
 * With as many points as parameters (2, 2, 1, 2, 3, 3) the fit goes through
 * them wherever a member does; with more it minimises the sum of
 * (dist_quantile(d, p_i) - v_i)^2.  Both by Levenberg-Marquardt steps in
 * unconstrained parameters (log sigma, log alpha, log shape and log scale;
 * low and high as logs of their distances below the first value and above
 * the last, the mode as the logit of its share of high - low), from a start
 * through two of the points (the normal, lognormal and Weibull exactly, by
 * their quantiles' lines), with a central-difference Jacobian: at most 200
 * steps, ending where a step changes no parameter by more than 1e-13 of
 * max(1, |parameter|) or none lowers the sum.  Writes the value to *d and
 * the worst |dist_quantile(d, p_i) - v_i| to *worst_error (when not NULL),
 * and returns SAMPLING_OK; points no member goes through (a triangular's
 * three quantiles are at most so skewed) give the nearest, with its worst
 * error.  Otherwise d and *worst_error are untouched and the result is
 * SAMPLING_ERROR_NULL (probabilities, values or d null), SAMPLING_ERROR_COUNT
 * (k below the family's parameters) or SAMPLING_ERROR_RANGE (another family;
 * points as dist_metalog refuses them; values <= 0 for the lognormal, gamma
 * and Weibull; or a fit whose parameters leave the domain). */
int dist_fit_quantiles(int family, const double *probabilities, const double *values, int k, sampling_dist *d,
                       double *worst_error);

/* ---- Evaluation.  NaN for d outside its domain (dist_check) or a NaN
 * argument. */

/* P(X <= x). */
double dist_cdf(const sampling_dist *d, double x);
/* P(X > x), accurate in the upper tail (not 1 - cdf). */
double dist_sf(const sampling_dist *d, double x);
/* The smallest x with cdf(x) >= p: p = 0 and 1 give the ends of the
 * support (-inf and +inf where unbounded); a p whose quantile is below the
 * doubles gives -DBL_MAX (whose cdf reaches it), one above them +inf; NaN
 * for p outside [0, 1].  For the counts and the discrete family a value of
 * the support itself. */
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
