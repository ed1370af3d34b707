// rank_correlation.cpp - Spearman's rank correlation, ties sharing their
// average rank.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "sampling/summaries.h"

namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// rank[i] = the 1-based rank of values[i], a run of equal values sharing the
// average of its positions.  order is working memory for n indexes.
void average_ranks(const double *values, int n, uint32_t *order, double *rank) {
    for (int i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
    std::sort(order, order + n, [values](uint32_t a, uint32_t b) { return values[a] < values[b]; });
    for (int lo = 0; lo < n;) {
        int hi = lo + 1;
        while (hi < n && values[order[hi]] == values[order[lo]]) ++hi;
        // Positions lo + 1 .. hi: their mean, exact in a double.
        const double shared = (static_cast<double>(lo + 1) + static_cast<double>(hi)) * 0.5;
        for (int i = lo; i < hi; ++i) rank[order[i]] = shared;
        lo = hi;
    }
}

}  // namespace

extern "C" double array_rank_correlation(const double *x, const double *y, int n) {
    if (n < 2 || x == nullptr || y == nullptr) return not_a_number;
    for (int i = 0; i < n; ++i)
        if (std::isnan(x[i]) || std::isnan(y[i])) return not_a_number;
    const size_t count = static_cast<size_t>(n);
    const std::unique_ptr<double[]> ranks(new (std::nothrow) double[2 * count]);
    const std::unique_ptr<uint32_t[]> order(new (std::nothrow) uint32_t[count]);
    if (ranks == nullptr || order == nullptr) return not_a_number;
    double *rx = ranks.get(), *ry = ranks.get() + count;
    average_ranks(x, n, order.get(), rx);
    average_ranks(y, n, order.get(), ry);
    // The ranks' mean is (n + 1) / 2 whatever the ties; the sums run in index
    // order.
    const double mean = (static_cast<double>(n) + 1.0) * 0.5;
    double sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double dx = rx[i] - mean, dy = ry[i] - mean;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    if (sxx == 0.0 || syy == 0.0) return not_a_number;  // a constant array
    return sxy / std::sqrt(sxx * syy);
}
