// quantiles.cpp - sampling.h's array_quantiles: linear interpolation
// between order statistics, found by selection (select.h).
//
// Nothing is allocated: the positions of up to 64 probabilities at a time
// sit on the stack, and each batch is selected together from the whole
// array.
#include <algorithm>
#include <cstddef>
#include <limits>

#include "sampling/stats/overlap.h"
#include "sampling/stats/select.h"
#include "sampling/summaries.h"

namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr int batch = 64;  // probabilities selected together

using sampling::detail::interpolate_quantile;
using sampling::detail::locate_quantile;
using position = sampling::detail::quantile_position;
using sampling::detail::overlaps;

// Whether the three arrays share memory where they must not: out may be
// probabilities itself (each is read before its quantile is written), but
// overlap them otherwise, or the array, which the selection reorders.
bool arrays_overlap(const double *array, int n, const double *probabilities, int k, const double *out) {
    return overlaps(out, k, array, n) || overlaps(probabilities, k, array, n) ||
           (out != probabilities && overlaps(out, k, probabilities, k));
}

}  // namespace

extern "C" int array_quantiles(double *array, int n, const double *probabilities, int k, double *out) {
    if (k < 0) return SAMPLING_ERROR_COUNT;
    if (k == 0) return SAMPLING_OK;
    if (out == nullptr) return SAMPLING_ERROR_NULL;
    if (arrays_overlap(array, n, probabilities, k, out)) return SAMPLING_ERROR_OVERLAP;
    if (n < 1 || array == nullptr || probabilities == nullptr || sampling::detail::holds_nan(array, n)) {
        std::fill(out, out + k, not_a_number);
        return SAMPLING_ERROR_NAN;
    }
    // Probabilities are taken a batch at a time; each batch's positions are
    // sorted on the stack and selected together, from the whole array.
    for (int first = 0, last; first < k; first = last) {
        last = k - first < batch ? k : first + batch;
        size_t targets[2 * batch];
        int count = 0;
        for (int i = first; i < last; ++i) {
            position at;
            if (!locate_quantile(n, probabilities[i], &at)) continue;
            targets[count++] = at.j;
            if (at.g != 0.0) targets[count++] = at.j + 1;
        }
        std::sort(targets, targets + count);
        count = static_cast<int>(std::unique(targets, targets + count) - targets);
        sampling::detail::select_positions(array, n, targets, count);
        for (int i = first; i < last; ++i) {
            position at;
            if (!locate_quantile(n, probabilities[i], &at))
                out[i] = not_a_number;
            else
                out[i] = at.g == 0.0 ? array[at.j] : interpolate_quantile(array[at.j], array[at.j + 1], at.g);
        }
    }
    return SAMPLING_OK;
}
