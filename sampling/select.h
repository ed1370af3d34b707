// select.h - order statistics in place, by selection, for every operation
// that reads them (the quantiles and the quantile intervals).
//
// Internal; defined in quantiles.cpp.
#ifndef SAMPLING_SELECT_H
#define SAMPLING_SELECT_H

#include <cstddef>

namespace sampling::detail {

// True when array[0..n) holds a NaN (the selection needs an array without).
bool holds_nan(const double *array, int n);

// Puts order statistics positions[0..count) (0-based, sorted, distinct,
// each below n) of array[0..n), which holds no NaN, at those positions:
// afterwards array[j] is the value a sort would put there for each of them.
// Reorders the rest; allocates nothing.  Expected O(n log count).
void select_positions(double *array, int n, const size_t *positions, int count);

}  // namespace sampling::detail

#endif
