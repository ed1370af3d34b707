// moments.h - the sum behind every standard deviation of the library.
//
// Internal; defined in sampling.cpp.
#ifndef SAMPLING_MOMENTS_H
#define SAMPLING_MOMENTS_H

namespace sampling::detail {

// (array[0] - mean)^2 + ... + (array[n-1] - mean)^2, one accumulator in
// index order from 0.0; 0.0 for n < 1.
double squared_deviations(const double *array, int n, double mean);

}  // namespace sampling::detail

#endif
