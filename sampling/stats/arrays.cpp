// arrays.cpp - the array statistics of sampling.h: sum, running sum, mean
// and the population standard deviation, and the squared deviations the
// intervals share (arrays.h).
#include "sampling/stats/arrays.h"

#include <cmath>

#include "sampling/draws/sum.h"
#include "sampling/summaries.h"

double sampling::detail::squared_deviations(const double *array, int n, double mean) {
    double q = 0.0;
    for (int i = 0; i < n; ++i) q = q + (array[i] - mean) * (array[i] - mean);
    return q;
}

extern "C" {

double array_sum(const double *array, int n) { return sampling::core::sum_in_order(array, n); }

void array_cumsum(const double *src, double *dst, int n) {
    if (n < 1) return;
    double total = src[0];
    dst[0] = total;
    for (int i = 1; i < n; ++i) {
        total = total + src[i];
        dst[i] = total;
    }
}

double array_mean(const double *array, int n) { return array_sum(array, n) / static_cast<double>(n); }

double array_std_about(const double *array, int n, double mean) {
    return std::sqrt(sampling::detail::squared_deviations(array, n, mean) / static_cast<double>(n));
}

double array_std(const double *array, int n) { return array_std_about(array, n, array_mean(array, n)); }

}  // extern "C"
