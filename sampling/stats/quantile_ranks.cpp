// quantile_ranks.cpp - the ranks of a quantile interval from exact binomial sums.
//
// The terms t_k of Binomial(n, p) are taken relative to the mode m, t_m = 1,
// and follow from one another by the ratio of successive terms,
//   t_{k+1} = t_k * (n - k) / (k + 1) * p / (1 - p),
// so no factorial, gamma function or normal approximation enters, and
// nothing overflows for any n up to INT_MAX.  A walk from the mode outward
// stops where everything beyond is below 2^-140 of the sum (a geometric bound
// on the rest: the ratios shrink away from the mode); that takes about
// 14 sqrt(n p (1 - p)) terms on each side.  The lower tail sums are then
// formed from the smallest term up and the upper ones from the top down, so
// each is accurate relative to itself however small alpha is.
//
// Every term and sum is carried in double-double (about 106 bits), which
// keeps the relative error of every sum below about 2^-84 (counting its
// roundings at their worst) even after the 6 * 10^5 steps of n = INT_MAX.
// A sum within 2^-70 (relative) of its threshold counts as reaching it:
// that decides exact ties (p = 0.5 with a dyadic confidence) as the
// definition does, and moves a rank only when the exact sum lies that close
// to the threshold without reaching it.
#include "sampling/stats/quantile_ranks.h"

#include <algorithm>
#include <cmath>

#include "sampling/math/double_double.h"

namespace sampling::detail {

namespace {

constexpr double negligible = 0x1p-140;  // share of the sum that a walk may leave out
constexpr double closeness = 0x1p-70;    // a sum this close to its threshold reaches it

struct binomial {
    double n;
    dd odds;     // p / (1 - p), for steps up; unused for p = 1
    dd inverse;  // (1 - p) / p, for steps down; unused for p = 0
};

dd step_up(const binomial &b, dd t, double k) {  // t_k to t_{k+1}
    return mul(div(mul(t, b.n - k), k + 1.0), b.odds);
}

dd step_down(const binomial &b, dd t, double k) {  // t_k to t_{k-1}
    return mul(div(mul(t, k), b.n - k + 1.0), b.inverse);
}

// The walk's ends: the outermost terms kept on each side, and their sum.
struct span {
    double low_k, high_k;
    dd low_t, high_t, total;
};

span walk_from_mode(const binomial &b, double mode) {
    span s = {mode, mode, {1.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}};
    while (s.high_k < b.n) {
        const dd next = step_up(b, s.high_t, s.high_k);
        const double k = s.high_k + 1.0;  // next is t_k; r bounds t_{j+1} / t_j for j >= k
        const double r = (b.n - k) / (k + 1.0) * b.odds.hi;
        if (r < 1.0 && next.hi < negligible * (1.0 - r) * s.total.hi) break;
        s.high_t = next;
        s.high_k = k;
        s.total = add(s.total, next);
    }
    while (s.low_k > 0.0) {
        const dd next = step_down(b, s.low_t, s.low_k);
        const double k = s.low_k - 1.0;
        const double r = k / (b.n - k + 1.0) * b.inverse.hi;
        if (r < 1.0 && next.hi < negligible * (1.0 - r) * s.total.hi) break;
        s.low_t = next;
        s.low_k = k;
        s.total = add(s.total, next);
    }
    return s;
}

dd scaled(dd a, double power_of_two) { return {a.hi * power_of_two, a.lo * power_of_two}; }

}  // namespace

quantile_ranks binomial_quantile_ranks(int n, double p, double confidence) {
    const double count = static_cast<double>(n);
    const dd q = two_sum(1.0, -p);  // 1 - p, exact
    binomial b = {count, {0.0, 0.0}, {0.0, 0.0}};
    if (p < 1.0) b.odds = div(dd{p, 0.0}, q);
    if (p > 0.0) b.inverse = div(q, dd{p, 0.0});
    const double mode = std::clamp(std::floor((count + 1.0) * p), 0.0, count);
    const span s = walk_from_mode(b, mode);

    // alpha / 2 of the sum, exactly 1 - confidence halved, and the two
    // thresholds it gives with the closeness allowance.
    const dd threshold = mul(s.total, scaled(two_sum(1.0, -confidence), 0.5));
    const dd reach_low = sub(threshold, scaled(threshold, closeness));
    const dd reach_high = add(threshold, scaled(threshold, closeness));

    // l: the first k from the bottom whose lower sum reaches the threshold.
    double k = s.low_k;
    dd t = s.low_t, below = t, before = {0.0, 0.0};  // sums up to k and up to k - 1
    while (less(below, reach_low) && k < count) {
        t = step_up(b, t, k);
        k += 1.0;
        before = below;
        below = add(below, t);
    }
    const double l = k;
    const dd under_l = before;

    // u - 1: the first k from the top whose upper sum, over j > k, is over it.
    k = s.high_k;
    t = s.high_t;
    dd above = {0.0, 0.0};
    while (k > 0.0) {
        const dd more = add(above, t);  // the sum over j > k - 1
        if (less(reach_high, more)) break;
        above = more;
        t = step_down(b, t, k);
        k -= 1.0;
    }
    const dd coverage = div(sub(sub(s.total, above), under_l), s.total);
    return {static_cast<int64_t>(l), static_cast<int64_t>(k) + 1, coverage.hi};
}

}  // namespace sampling::detail
