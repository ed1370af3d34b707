// select.h - order statistics in place, by selection, and the quantile
// between two of them, for every operation that reads them (the quantiles,
// the quantile intervals and the runs that stop when precise enough).
//
// Internal; defined in select.cpp.
#ifndef SAMPLING_STATS_SELECT_H
#define SAMPLING_STATS_SELECT_H

#include <cstddef>

namespace sampling::detail {

// Where probability p falls among n sorted values: x[j] and the fraction g
// of the way to x[j+1].  False for a p outside [0, 1] or NaN.
struct quantile_position {
    size_t j;
    double g;
};
bool locate_quantile(int n, double p, quantile_position *at);

// The quantile between x[j] = lo and x[j+1] = hi: lo + g * (hi - lo), except
// where an infinity makes that NaN while the interval has a limit:
// [-inf, finite] gives -inf, [inf, inf] gives inf.  Where g = 0 the
// quantile is x[j] itself, without this.
double interpolate_quantile(double lo, double hi, double g);

// True when array[0..n) holds a NaN (the selection needs an array without).
bool holds_nan(const double *array, int n);

// Puts order statistics positions[0..count) (0-based, sorted, distinct,
// each below n) of array[0..n), which holds no NaN, at those positions:
// afterwards array[j] is the value a sort would put there for each of them.
// Reorders the rest; allocates nothing.  Expected O(n log count).
void select_positions(double *array, int n, const size_t *positions, int count);

}  // namespace sampling::detail

#endif
