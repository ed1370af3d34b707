// select.cpp - order statistics in place by selection (select.h), for the
// quantiles, the quantile intervals and the runs that stop when precise
// enough.
//
// Each quantile needs the order statistics x[j], and x[j+1] when it falls
// between two.  The positions wanted are sorted, and the middle one is
// selected first: afterwards the elements below it are the smaller order
// statistics and those above the larger, so each half of the positions is
// selected within its own half of the array.  A position at the edge of its
// segment is a minimum or a maximum, found by one scan.  Nothing is
// allocated.
#include "sampling/stats/select.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The smallest (or largest) of [lo, hi), a nonempty range without NaN.
// Four running minima keep the comparisons independent; a second pass finds
// where the value sits.
template <typename Better>
double *extreme(double *lo, double *hi, Better better) {
    double m[4] = {*lo, *lo, *lo, *lo};
    double *p = lo;
    for (; hi - p >= 4; p += 4)
        for (int l = 0; l < 4; ++l) m[l] = better(p[l], m[l]) ? p[l] : m[l];
    for (; p < hi; ++p) m[0] = better(*p, m[0]) ? *p : m[0];
    for (int l = 1; l < 4; ++l) m[0] = better(m[l], m[0]) ? m[l] : m[0];
    return std::find(lo, hi, m[0]);
}

// Floyd and Rivest's selection: puts order statistic k of a[left..right]
// at a[k].  On a long range it first selects k within a small sample range
// whose bounds bracket it closely, so the one partition of the whole range
// that follows leaves only a short remainder.  Expected n + min(k, n - k)
// comparisons, against about 3n for a median-of-three quickselect.
void floyd_rivest(double *a, ptrdiff_t left, ptrdiff_t right, ptrdiff_t k) {
    while (right > left) {
        if (right - left > 600) {
            const double n = static_cast<double>(right - left + 1);
            const double i = static_cast<double>(k - left + 1);
            const double z = std::log(n);
            const double s = 0.5 * std::exp(2.0 * z / 3.0);
            const double sd = 0.5 * std::sqrt(z * s * (n - s) / n) * (i < n / 2.0 ? -1.0 : 1.0);
            const auto from = static_cast<ptrdiff_t>(static_cast<double>(k) - i * s / n + sd);
            const auto to = static_cast<ptrdiff_t>(static_cast<double>(k) + (n - i) * s / n + sd);
            floyd_rivest(a, std::max(left, from), std::min(right, to), k);
        }
        // Partition around t = a[k], with guards at both ends.
        const double t = a[k];
        ptrdiff_t i = left, j = right;
        std::swap(a[left], a[k]);
        if (a[right] > t) std::swap(a[right], a[left]);
        while (i < j) {
            std::swap(a[i], a[j]);
            ++i;
            --j;
            while (a[i] < t) ++i;
            while (a[j] > t) --j;
        }
        if (a[left] == t) {
            std::swap(a[left], a[j]);
        } else {
            ++j;
            std::swap(a[j], a[right]);
        }
        if (j <= k) left = j + 1;
        if (k <= j) right = j - 1;
    }
}

// Puts order statistic t in place, within the segment (below, above) that
// holds exactly the order statistics below + 1 .. above - 1.
void select(double *array, ptrdiff_t below, ptrdiff_t above, size_t t) {
    double *lo = array + below + 1, *hi = array + above, *at = array + t;
    if (at == lo)
        std::iter_swap(at, extreme(lo, hi, [](double x, double y) { return x < y; }));
    else if (at == hi - 1)
        std::iter_swap(at, extreme(lo, hi, [](double x, double y) { return x > y; }));
    else
        floyd_rivest(array, below + 1, above - 1, static_cast<ptrdiff_t>(t));
}

// Selects the sorted, distinct positions targets[0..count), all inside the
// segment (below, above): the middle one first, then each half within the
// segment it leaves, so the segments halve as the targets are placed.
void select_all(double *array, ptrdiff_t below, ptrdiff_t above, const size_t *targets, int count) {
    if (count == 0) return;
    const int mid = count / 2;
    const size_t t = targets[mid];
    select(array, below, above, t);
    select_all(array, below, static_cast<ptrdiff_t>(t), targets, mid);
    select_all(array, static_cast<ptrdiff_t>(t), above, targets + mid + 1, count - mid - 1);
}

}  // namespace

namespace sampling::detail {

bool locate_quantile(int n, double p, quantile_position *at) {
    if (!(p >= 0.0 && p <= 1.0)) return false;
    const double h = static_cast<double>(n - 1) * p;
    const double j = std::floor(h);
    *at = {static_cast<size_t>(j), h - j};
    return true;
}

double interpolate_quantile(double lo, double hi, double g) {
    if (lo == -infinity && hi != infinity) return lo;
    if (lo == infinity) return lo;
    return lo + g * (hi - lo);
}

bool holds_nan(const double *array, int n) {
    for (int i = 0; i < n; ++i)
        if (std::isnan(array[i])) return true;
    return false;
}

void select_positions(double *array, int n, const size_t *positions, int count) {
    select_all(array, -1, n, positions, count);
}

}  // namespace sampling::detail
