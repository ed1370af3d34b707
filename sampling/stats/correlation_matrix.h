// correlation_matrix.h - the plain matrix work behind the correlated inputs
// (correlation.h): the check of a rank correlation matrix, its conversion to
// and from the normal scores' correlation, the Cholesky factor, a symmetric
// eigen-decomposition and the nearest correlation matrix.
//
// Internal; defined in correlation_matrix.cpp.  Matrices are k x k,
// row-major (entry (i, j) at m[i * k + j]).  Every function runs in one fixed
// order of IEEE-754 operations, with the library's own sin and asin, and its
// loops stop by fixed rules on the values, so the results are the same bits
// on every IEEE-754 machine, at every optimisation and with every compiler.
#ifndef SAMPLING_STATS_CORRELATION_MATRIX_H
#define SAMPLING_STATS_CORRELATION_MATRIX_H

#include <cstddef>
#include <vector>

namespace sampling::detail {

// Where entry (i, j) of a k x k matrix is, without overflowing an int.
inline size_t entry(int i, int j, int k) {
    return static_cast<size_t>(i) * static_cast<size_t>(k) + static_cast<size_t>(j);
}
inline size_t matrix_size(int k) { return entry(k, 0, k); }

// Whether m is symmetric to the bit (+0 and -0 count as equal) with every
// entry within [-bound, bound]: a NaN anywhere gives false.
bool symmetric_within(const double *m, int k, double bound);

// SAMPLING_OK when m is a rank correlation matrix: symmetric, exactly 1 on
// the diagonal, every entry in [-1, 1] (no NaN); otherwise
// SAMPLING_ERROR_RANGE.
int check_rank_correlation(const double *m, int k);

// The normal scores' correlation of a Spearman coefficient rho in [-1, 1],
// 2 sin(pi rho / 6), and back, (6 / pi) asin(r / 2); each kept within
// [-1, 1] (rounding at the ends could pass them).
double scores_of_rank(double rho);
double rank_of_scores(double r);

// out = the entry-wise conversion of m (scores_of_rank or rank_of_scores)
// off the diagonal, exactly 1 on it, computed on the upper triangle and
// mirrored; out may be m.
void scores_of_ranks(const double *m, int k, double *out);
void ranks_of_scores(const double *m, int k, double *out);

// A Cholesky pivot, what is left of a diagonal entry a_jj after the columns
// before it, must be above this part of a_jj.  An exact singular case (two
// inputs with rank correlation 1) leaves a pivot of 0 or of rounding, about
// 1e-16; 1e-12 refuses those and every matrix within about 1e-12 of them.
constexpr double least_pivot = 1e-12;

// Replaces the symmetric a by its lower Cholesky factor L (a = L L^T, zeros
// above the diagonal), reading only a's lower triangle.  false, a left
// partly overwritten, when a pivot is not above least_pivot times its
// diagonal entry: a is not positive definite, or too nearly singular.
bool cholesky_in_place(double *a, int k);

// The Cholesky factor of the normal scores' correlation of rho, written to
// l (made k x k): SAMPLING_OK; SAMPLING_ERROR_RANGE, before any memory is
// taken, when rho is not a rank correlation matrix (check_rank_correlation);
// SAMPLING_ERROR_NOT_POSITIVE_DEFINITE when the factor is refused.  Throws
// std::bad_alloc when l's memory cannot be had.
int scores_factor(const double *rho, int k, std::vector<double> &l);

// The eigen-decomposition of the symmetric a by cyclic Jacobi rotations:
// a = V diag(values) V^T, eigenvector j in column j of vectors
// (vectors[i * k + j]).  A sweep takes the pairs (p, q), p < q, row by row,
// and skips a pair whose entry is at most 2^-60 of |a_pp| + |a_qq|; it stops
// after a sweep without a rotation, or after jacobi_most_sweeps.  a is
// overwritten (its diagonal ends as the values).
constexpr int jacobi_most_sweeps = 100;
void symmetric_eigen(double *a, int k, double *values, double *vectors);

// Higham's nearest correlation matrix to the symmetric m: alternating
// projections with Dykstra's correction between the matrices whose
// eigenvalues are at least `floor` (0: positive semidefinite) and those with
// a unit diagonal, starting from m with its diagonal set to 1.  It stops when
// an iteration moves no entry by more than nearest_tolerance and the
// eigenvalue projection's diagonal is within it of 1, or after
// nearest_most_iterations.  The result is that last projection X scaled to a
// unit diagonal (D^-1/2 X D^-1/2, which keeps its eigenvalues' signs),
// entries kept within [-1, 1]; or, if a diagonal entry of X is not positive,
// the last unit-diagonal iterate.  out may be m.  Each iteration costs a
// Jacobi decomposition, O(k^3).  Throws std::bad_alloc when its working
// memory (six k x k matrices) cannot be had.
constexpr double nearest_tolerance = 1e-13;
constexpr int nearest_most_iterations = 1000;
void nearest_correlation(const double *m, int k, double floor, double *out);

}  // namespace sampling::detail

#endif
