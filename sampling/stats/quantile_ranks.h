// quantile_ranks.h - the order statistics that bound a quantile, from exact
// binomial sums.
//
// Internal.  The number of values below the p-quantile of n is B ~
// Binomial(n, p), so [x_(l), x_(u)] holds it with probability
// P(B <= u - 1) - P(B <= l - 1).
#ifndef SAMPLING_STATS_QUANTILE_RANKS_H
#define SAMPLING_STATS_QUANTILE_RANKS_H

#include <cstdint>

namespace sampling::detail {

struct quantile_ranks {
    int64_t low;      // 1-based rank l in [0, n]; 0: no rank is low enough
    int64_t high;     // 1-based rank u in [1, n + 1]; n + 1: no rank is high enough
    double coverage;  // P(B <= u - 1) - P(B <= l - 1), >= confidence
};

// With alpha = 1 - confidence: l = the smallest k with P(B <= k) >= alpha/2,
// u = 1 + the smallest k with P(B > k) <= alpha/2.  For 1 <= n, p in
// [0, 1], confidence in (0, 1).  O(sqrt(n p (1 - p)) + 1) terms, no memory.
quantile_ranks binomial_quantile_ranks(int n, double p, double confidence);

}  // namespace sampling::detail

#endif
