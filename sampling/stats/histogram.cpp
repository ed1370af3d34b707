// histogram.cpp - counts of equal-width bins.
//
// A value's bin is decided by the edges themselves (as array_histogram_edge
// gives them), so the counts agree with the edges a caller prints: a first
// guess from the scaled offset, corrected by comparing with the edges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "sampling/stats/overlap.h"
#include "sampling/summaries.h"

namespace {

double edge(double low, double high, double step, int bins, int i) {
    if (i == 0) return low;
    if (i == bins) return high;
    return low + static_cast<double>(i) * step;
}

}  // namespace

extern "C" {

double array_histogram_edge(double low, double high, int bins, int i) {
    if (bins < 1 || i < 0 || i > bins) return std::numeric_limits<double>::quiet_NaN();
    return edge(low, high, (high - low) / static_cast<double>(bins), bins, i);
}

int array_histogram(const double *array, int n, double low, double high, int bins, uint64_t *counts,
                    uint64_t *left_out) {
    if (n < 0 || bins < 1) return SAMPLING_ERROR_COUNT;
    if (counts == nullptr || (n >= 1 && array == nullptr)) return SAMPLING_ERROR_NULL;
    if (!(std::isfinite(low) && std::isfinite(high) && low < high && std::isfinite(high - low)))
        return SAMPLING_ERROR_BOUNDS;
    using sampling::detail::overlaps;
    if (overlaps(counts, bins, array, n) || overlaps(left_out, 1, array, n) ||
        overlaps(left_out, 1, counts, bins))
        return SAMPLING_ERROR_OVERLAP;
    const double step = (high - low) / static_cast<double>(bins);
    const double scale = static_cast<double>(bins) / (high - low);
    for (int b = 0; b < bins; ++b) counts[b] = 0;
    uint64_t outside = 0;
    for (int i = 0; i < n; ++i) {
        const double x = array[i];
        if (!(x >= low && x <= high)) {
            ++outside;  // below, above, or NaN
            continue;
        }
        const double guess = (x - low) * scale;
        int b = guess < static_cast<double>(bins) ? static_cast<int>(guess) : bins - 1;
        while (b > 0 && x < edge(low, high, step, bins, b)) --b;
        while (b < bins - 1 && x >= edge(low, high, step, bins, b + 1)) ++b;
        ++counts[b];
    }
    if (left_out != nullptr) *left_out = outside;
    return SAMPLING_OK;
}

}  // extern "C"
