// arrays.h - the sum behind every standard deviation of the library: the
// array statistics' (arrays.cpp) and the mean's interval (intervals.cpp).
//
// Internal; defined in arrays.cpp.
#ifndef SAMPLING_STATS_ARRAYS_H
#define SAMPLING_STATS_ARRAYS_H

namespace sampling::detail {

// (array[0] - mean)^2 + ... + (array[n-1] - mean)^2, one accumulator in
// index order from 0.0; 0.0 for n < 1.
double squared_deviations(const double *array, int n, double mean);

}  // namespace sampling::detail

#endif
