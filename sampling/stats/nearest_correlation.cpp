// nearest_correlation.cpp - correlation.h's repairs: the nearest
// correlation matrix to a symmetric matrix, and the nearest rank
// correlation matrix whose normal scores' correlation is positive definite.
//
// Both are Higham's iteration (correlation_matrix.h).  The rank correlation's
// repair works on its normal scores' correlation with the eigenvalues kept
// at or above scores_floor, then converts back.  The floor is far above
// what the conversion's roundings can move: each entry comes back within a
// few ulps of the repaired one, which moves the smallest eigenvalue by about
// k 10^-16, and Cholesky refuses only pivots at or below 1e-12 (a pivot is
// at least the smallest eigenvalue), so sample_correlation_create accepts
// every result.
#include <algorithm>
#include <new>
#include <vector>

#include "sampling/correlation.h"
#include "sampling/stats/correlation_matrix.h"

namespace {

using sampling::detail::matrix_size;

constexpr double scores_floor = 1e-8;    // the smallest eigenvalue of a repaired scores' matrix
constexpr double largest_entry = 1e100;  // past it, the iteration's sums could overflow

}  // namespace

extern "C" {

int array_nearest_correlation(const double *m, int k, double *out) {
    if (m == nullptr || out == nullptr) return SAMPLING_ERROR_NULL;
    if (k < 1) return SAMPLING_ERROR_COUNT;
    if (!sampling::detail::symmetric_within(m, k, largest_entry)) return SAMPLING_ERROR_RANGE;
    try {
        std::vector<double> nearest(matrix_size(k));
        sampling::detail::nearest_correlation(m, k, 0.0, nearest.data());
        std::copy(nearest.begin(), nearest.end(), out);
    } catch (const std::bad_alloc &) {
        return SAMPLING_ERROR_RESOURCES;
    }
    return SAMPLING_OK;
}

int sample_correlation_nearest(int k, const double *rank_correlation, double *out) {
    if (rank_correlation == nullptr || out == nullptr) return SAMPLING_ERROR_NULL;
    if (k < 1) return SAMPLING_ERROR_COUNT;
    const int status = sampling::detail::check_rank_correlation(rank_correlation, k);
    if (status != SAMPLING_OK) return status;
    try {
        std::vector<double> scores(matrix_size(k));
        sampling::detail::scores_of_ranks(rank_correlation, k, scores.data());
        sampling::detail::nearest_correlation(scores.data(), k, scores_floor, scores.data());
        sampling::detail::ranks_of_scores(scores.data(), k, out);
    } catch (const std::bad_alloc &) {
        return SAMPLING_ERROR_RESOURCES;
    }
    return SAMPLING_OK;
}

}  // extern "C"
