// quantiles.cpp - quantiles by selection, linear interpolation between order
// statistics.
//
// Each quantile needs the order statistics x[j] (and x[j+1] when it falls
// between two).  Once a position is selected it is fixed: the element there
// is that order statistic, and everything between two fixed positions lies
// between their values.  A new position is selected only within the segment
// between its nearest fixed neighbours, so the work shrinks as the
// quantiles fill in, and nothing is allocated.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "sampling/sampling.h"

namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Where probability p falls among n sorted values: x[j] and the fraction g
// of the way to x[j+1].  False for a p outside [0, 1] or NaN.
struct position {
    size_t j;
    double g;
};

bool locate(int n, double p, position *at) {
    if (!(p >= 0.0 && p <= 1.0)) return false;
    const double h = static_cast<double>(n - 1) * p;
    const double j = std::floor(h);
    *at = {static_cast<size_t>(j), h - j};
    return true;
}

// The fixed positions nearest to t among those of probabilities[0..done):
// below (or -1) and above (or n); true when t itself is fixed.
bool neighbours(int n, const double *probabilities, int done, size_t t, ptrdiff_t *below, ptrdiff_t *above) {
    *below = -1;
    *above = n;
    for (int i = 0; i < done; ++i) {
        position at;
        if (!locate(n, probabilities[i], &at)) continue;
        for (size_t f : {at.j, at.j + 1}) {
            if (f == at.j + 1 && at.g == 0.0) break;
            if (f == t) return true;
            const auto fi = static_cast<ptrdiff_t>(f);
            if (f < t) *below = std::max(*below, fi);
            if (f > t) *above = std::min(*above, fi);
        }
    }
    return false;
}

// Puts order statistic t in place, within the segment (below, above).
void select(double *array, ptrdiff_t below, ptrdiff_t above, size_t t) {
    double *lo = array + below + 1, *hi = array + above, *at = array + t;
    if (at == lo)
        std::iter_swap(at, std::min_element(lo, hi));
    else if (at == hi - 1)
        std::iter_swap(at, std::max_element(lo, hi));
    else
        std::nth_element(lo, at, hi);
}

// x[j] + g * (x[j+1] - x[j]), except where an infinity makes that NaN while
// the interval has a limit: [-inf, finite] gives -inf, [inf, inf] gives inf.
double interpolate(double lo, double hi, double g) {
    if (lo == -infinity && hi != infinity) return lo;
    if (lo == infinity) return lo;
    return lo + g * (hi - lo);
}

}  // namespace

extern "C" void array_quantiles(double *array, int n, const double *probabilities, int k, double *out) {
    if (k < 1 || out == nullptr) return;
    bool unusable = n < 1 || array == nullptr || probabilities == nullptr;
    for (int i = 0; !unusable && i < n; ++i) unusable = std::isnan(array[i]);
    if (unusable) {
        std::fill(out, out + k, not_a_number);
        return;
    }
    for (int i = 0; i < k; ++i) {
        position at;
        if (!locate(n, probabilities[i], &at)) {
            out[i] = not_a_number;
            continue;
        }
        // Earlier quantiles fixed their positions; this one fixes x[j], then
        // x[j+1] when it needs it, each within the segment its fixed
        // neighbours leave (for x[j+1], x[j] is one of them).
        const int targets = at.g == 0.0 ? 1 : 2;
        for (int e = 0; e < targets; ++e) {
            const size_t t = at.j + static_cast<size_t>(e);
            ptrdiff_t below, above;
            if (neighbours(n, probabilities, i, t, &below, &above)) continue;
            if (e == 1) below = std::max(below, static_cast<ptrdiff_t>(at.j));
            select(array, below, above, t);
        }
        out[i] = at.g == 0.0 ? array[at.j] : interpolate(array[at.j], array[at.j + 1], at.g);
    }
}
