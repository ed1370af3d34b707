/*
 * correlation.h - inputs that move together: a rank-correlation matrix over
 * labelled inputs (a normal copula), its repairs, and the reordering of
 * columns already drawn toward a rank correlation.
 *
 * Public and installed; sampling.h includes it with the rest of the
 * interface (include that).  Plain C.  A correlation is used by a run
 * through sample_run's `correlation` field (model_runs.h).
 *
 * Matrices are k x k, row-major: entry (i, j) at m[i * k + j].  A rank
 * correlation matrix holds Spearman coefficients: symmetric, 1 on the
 * diagonal, every entry in [-1, 1].  The normal copula works on the
 * correlation of normal scores, r = 2 sin(pi rho / 6) entry by entry (the
 * Spearman coefficient of two normals with correlation r is exactly
 * (6 / pi) asin(r / 2)), which must be positive definite.
 */
#ifndef SAMPLING_CORRELATION_H
#define SAMPLING_CORRELATION_H

#include <stdint.h>

#include "sampling/status.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A correlation between labelled inputs: the labels, in the order given,
 * and the Cholesky factor L of their normal scores' correlation. */
typedef struct sample_correlation sample_correlation;

/* Makes the correlation of labels[0 .. k - 1] with rank correlations
 * rank_correlation (k x k) into *out, to be freed by
 * sample_correlation_free; the arrays are copied.  In a run that uses it,
 * each label i of the group takes its uniform u_i (from its stream or the
 * run's plan), z_i = Phi^-1(u_i), z' = L z, and its coordinate is
 * Phi(z'_i), which sample_input_dist turns into a value of the label's
 * distribution by its quantile (Phi and its inverse in plain doubles,
 * within a few ulps: docs/reference.md).  L's first row is e_1: the first label's
 * coordinate is its own u_1.  For continuous marginals the achieved
 * Spearman coefficients are the targets; ties of discrete marginals
 * lower them (docs/reference.md).  Returns SAMPLING_OK; errors, *out left
 * as it was: SAMPLING_ERROR_NULL for a null labels, matrix or out;
 * SAMPLING_ERROR_COUNT for k < 1; SAMPLING_ERROR_RANGE for a matrix that is
 * not symmetric, a diagonal other than 1, an entry outside [-1, 1] or NaN,
 * a label twice or a label at or past SAMPLING_INPUT_LABELS;
 * SAMPLING_ERROR_NOT_POSITIVE_DEFINITE when the normal scores' correlation
 * is not positive definite (sample_correlation_nearest repairs it);
 * SAMPLING_ERROR_RESOURCES when its memory cannot be had. */
int sample_correlation_create(int k, const uint32_t *labels, const double *rank_correlation,
                              sample_correlation **out);

/* Frees a correlation made by sample_correlation_create; NULL: nothing. */
void sample_correlation_free(sample_correlation *correlation);

/* The nearest correlation matrix to the symmetric matrix m (k x k) in the
 * Frobenius norm, written to out (which may be m): Higham's alternating
 * projections with Dykstra's correction, between the positive
 * semidefinite matrices and those with a unit diagonal, by a fixed rule
 * (the same bits everywhere): at most 1000 iterations, each an O(k^3)
 * eigen-decomposition, ending when no entry moves by more than 1e-13.  The
 * result is symmetric with a unit diagonal, entries in [-1, 1], positive
 * semidefinite up to rounding; m's diagonal is only checked (the nearest
 * correlation matrix does not depend on it).  Returns SAMPLING_OK; errors,
 * nothing written: SAMPLING_ERROR_NULL, SAMPLING_ERROR_COUNT for k < 1,
 * SAMPLING_ERROR_RANGE for m not symmetric or with an entry NaN or of
 * magnitude above 1e100 (infinities included: the iteration's sums must not
 * overflow), SAMPLING_ERROR_RESOURCES when its working memory (seven k x k
 * matrices) cannot be had. */
int array_nearest_correlation(const double *m, int k, double *out);

/* The rank correlation matrix nearest to rank_correlation (k x k) whose
 * normal scores' correlation is positive definite, written to out (which
 * may be the input): the scores' matrix is repaired as
 * array_nearest_correlation repairs, with its eigenvalues kept at or above
 * a small floor, and converted back by (6 / pi) asin(r / 2).
 * sample_correlation_create accepts the result.  A matrix it already
 * accepts may still move by rounding.  For the caller to use knowingly:
 * the repaired entries are not the ones asked for.  Errors, nothing
 * written: those of sample_correlation_create for the matrix
 * (SAMPLING_ERROR_NULL, SAMPLING_ERROR_COUNT, SAMPLING_ERROR_RANGE), and
 * SAMPLING_ERROR_RESOURCES as array_nearest_correlation's. */
int sample_correlation_nearest(int k, const double *rank_correlation, double *out);

/* Reorders each of the k columns of columns (column j at columns + j * n,
 * n values) so that their rank correlations approach rank_correlation
 * (Iman and Conover's method: van der Waerden scores, shuffled by `seed`,
 * given the target's normal scores' correlation 2 sin(pi rho / 6) by
 * Cholesky factors, and each column's values put in the ranks of its
 * scores).  Column j's scores are shuffled from the stream that
 * sample_model_state(seed, j) starts, and their chance correlation is taken
 * out before the target's is put in, except for n <= k, where it is
 * singular (and wherever its factor is refused).  Every column keeps
 * exactly its values; only their order changes.  The same bits for every
 * thread count (threads < 1: every CPU).
 * n = 0 or 1 or k = 1: nothing moves but the check.  Errors, nothing
 * written: SAMPLING_ERROR_NULL, SAMPLING_ERROR_COUNT for n < 0 or k < 1,
 * the matrix errors of sample_correlation_create (SAMPLING_ERROR_RANGE,
 * SAMPLING_ERROR_NOT_POSITIVE_DEFINITE), SAMPLING_ERROR_NAN for a NaN in a
 * column, SAMPLING_ERROR_RESOURCES when its memory cannot be had. */
int array_rank_reorder(double *columns, int n, int k, const double *rank_correlation, uint64_t seed,
                       int threads);

#ifdef __cplusplus
}
#endif

#endif /* SAMPLING_CORRELATION_H */
