// intervals.h - the mean's interval about a mean already summed, for the
// run that grows until precise, which carries its sum from one check to
// the next instead of summing every outcome again.
//
// Internal; defined in intervals.cpp, where array_mean_interval is this
// after its argument checks.
#ifndef SAMPLING_STATS_INTERVALS_H
#define SAMPLING_STATS_INTERVALS_H

namespace sampling::detail {

// array_mean_interval(array, n, confidence, low, high) for n >= 1, a
// confidence in (0, 1) and outputs apart from the array, with mean
// array_mean(array, n) as given: the same bits and the same codes.
int mean_interval_about(const double *array, int n, double mean, double confidence, double *low,
                        double *high);

}  // namespace sampling::detail

#endif
