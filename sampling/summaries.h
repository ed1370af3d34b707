/*
 * summaries.h - what a run's outcomes say: array statistics, rank
 * correlation, quantiles, histograms and intervals.
 *
 * Public and installed; sampling.h includes it with the rest of the
 * interface (include that).  Plain C.  The status codes they return: status.h.
 */
#ifndef SAMPLING_SUMMARIES_H
#define SAMPLING_SUMMARIES_H

#include <stdint.h>

#include "sampling/status.h"

#ifdef __cplusplus
extern "C" {
#endif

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
 * Returns SAMPLING_OK with out[0..k-1] written: NaN for a p that is NaN or
 * outside [0, 1].  Infinities: an interval from -inf to a finite value gives
 * -inf, and between equal infinities that infinity (where the formula would
 * give NaN); from -inf to +inf it gives NaN.  SAMPLING_ERROR_NAN with every
 * out NaN when n < 1, when array or probabilities is null, or when the array
 * holds a NaN (the array is then left as it was).  Errors, in this order,
 * writing and reordering nothing: SAMPLING_ERROR_COUNT for k < 0 (k = 0 is
 * SAMPLING_OK, nothing done), SAMPLING_ERROR_NULL for a null out,
 * SAMPLING_ERROR_OVERLAP when any two of out[0..k-1], array[0..n-1] and
 * probabilities[0..k-1] share memory, except that out may be probabilities
 * itself (the quantiles then replace their probabilities). */
int array_quantiles(double *array, int n, const double *probabilities, int k, double *out);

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
 * high - low is finite, SAMPLING_ERROR_OVERLAP when any two of
 * counts[0..bins-1], *left_out and array[0..n-1] share memory. */
int array_histogram(const double *array, int n, double low, double high, int bins, uint64_t *counts,
                    uint64_t *left_out);

/* ---- Intervals ------------------------------------------------------------------ */

/* The standard normal's inverse distribution function: Wichura's rational
 * approximations (AS 241) carried in double-double after one log, then one
 * Newton step on the library's normal tail: within 0.53 units in the last
 * place (the nearest double but where the value is near a half-way point).  0.5 gives exactly 0, 0 gives -inf, 1 +inf;
 * NaN or p outside [0, 1]: NaN. */
double sampling_normal_quantile(double p);

/* The older name of sampling_normal_quantile: the same function. */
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
 * (NaN included), SAMPLING_ERROR_OVERLAP when any two of *low, *high,
 * *coverage and array[0..n-1] share memory. */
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
 * or sums that overflow).  Errors as array_quantile_interval's (without p
 * and coverage), writing nothing. */
int array_mean_interval(const double *array, int n, double confidence, double *low, double *high);

#ifdef __cplusplus
}
#endif

#endif /* SAMPLING_SUMMARIES_H */
