// intervals.cpp - how sure an estimate is: the distribution-free interval of
// a quantile from two order statistics, and the large-n interval of the mean.
#include <cmath>
#include <cstddef>
#include <limits>

#include "sampling/stats/arrays.h"
#include "sampling/stats/intervals.h"
#include "sampling/stats/overlap.h"
#include "sampling/stats/quantile_ranks.h"
#include "sampling/stats/select.h"
#include "sampling/summaries.h"

namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

bool is_confidence(double confidence) { return confidence > 0.0 && confidence < 1.0; }

// Whether an interval's outputs (coverage may be null) overlap the data or
// each other: a bound written into the data would change what the other
// is read from, and two bounds in one place lose one.
bool outputs_overlap(const double *array, int n, const double *low, const double *high,
                     const double *coverage) {
    using sampling::detail::overlaps;
    const double *outputs[] = {low, high, coverage};
    for (int i = 0; i < 3; ++i) {
        if (overlaps(outputs[i], 1, array, n)) return true;
        for (int j = i + 1; j < 3; ++j)
            if (overlaps(outputs[i], 1, outputs[j], 1)) return true;
    }
    return false;
}

}  // namespace

int sampling::detail::mean_interval_about(const double *array, int n, double mean, double confidence,
                                          double *low, double *high) {
    if (!std::isfinite(mean)) {
        *low = *high = not_a_number;
        return SAMPLING_ERROR_NAN;
    }
    if (n == 1) {  // no spread to measure
        *low = -infinity;
        *high = infinity;
        return SAMPLING_ERROR_TOO_FEW;
    }
    const double s = std::sqrt(sampling::detail::squared_deviations(array, n, mean) / (n - 1.0));
    if (!std::isfinite(s)) {
        *low = *high = not_a_number;
        return SAMPLING_ERROR_NAN;
    }
    // normal_quantile(1 - alpha/2) as -normal_quantile(alpha/2): the same
    // value wherever 1 - alpha/2 is a double, and finite for every
    // confidence below 1.
    const double z = -normal_quantile((1.0 - confidence) * 0.5);
    const double half = z * s / std::sqrt(static_cast<double>(n));
    *low = mean - half;
    *high = mean + half;
    return SAMPLING_OK;
}

extern "C" {

int array_quantile_interval(double *array, int n, double p, double confidence, double *low, double *high,
                            double *coverage) {
    if (n < 1) return SAMPLING_ERROR_COUNT;
    if (array == nullptr || low == nullptr || high == nullptr) return SAMPLING_ERROR_NULL;
    if (!(p >= 0.0 && p <= 1.0) || !is_confidence(confidence)) return SAMPLING_ERROR_RANGE;
    if (outputs_overlap(array, n, low, high, coverage)) return SAMPLING_ERROR_OVERLAP;
    if (sampling::detail::holds_nan(array, n)) {
        *low = *high = not_a_number;
        if (coverage != nullptr) *coverage = not_a_number;
        return SAMPLING_ERROR_NAN;
    }
    const auto ranks = sampling::detail::binomial_quantile_ranks(n, p, confidence);
    const bool has_low = ranks.low >= 1, has_high = ranks.high <= n;
    size_t positions[2];
    int count = 0;
    if (has_low) positions[count++] = static_cast<size_t>(ranks.low - 1);
    if (has_high) positions[count++] = static_cast<size_t>(ranks.high - 1);
    sampling::detail::select_positions(array, n, positions, count);
    *low = has_low ? array[ranks.low - 1] : -infinity;
    *high = has_high ? array[ranks.high - 1] : infinity;
    if (coverage != nullptr) *coverage = ranks.coverage;
    return has_low && has_high ? SAMPLING_OK : SAMPLING_ERROR_TOO_FEW;
}

int array_mean_interval(const double *array, int n, double confidence, double *low, double *high) {
    if (n < 1) return SAMPLING_ERROR_COUNT;
    if (array == nullptr || low == nullptr || high == nullptr) return SAMPLING_ERROR_NULL;
    if (!is_confidence(confidence)) return SAMPLING_ERROR_RANGE;
    if (outputs_overlap(array, n, low, high, nullptr)) return SAMPLING_ERROR_OVERLAP;
    return sampling::detail::mean_interval_about(array, n, array_mean(array, n), confidence, low, high);
}

}  // extern "C"
