// fitting.h - what the metalog's fit (metalog.cpp) and dist_fit_quantiles
// (fit.cpp) share: the check of the points they are given and the small
// dense linear solver each fit ends in.
//
// Internal, inline.  Both run in one fixed order, so a fit is the same bits
// on every IEEE-754 machine.
#ifndef SAMPLING_DIST_FITTING_H
#define SAMPLING_DIST_FITTING_H

#include <cmath>
#include <utility>

namespace sampling::dist {

// Whether k points (probabilities[i], values[i]) are usable quantiles:
// each probability inside (0, 1), each value finite, both strictly
// increasing.
inline bool points_are_quantiles(const double *probabilities, const double *values, int k) {
    for (int i = 0; i < k; ++i) {
        const double p = probabilities[i], v = values[i];
        if (!(p > 0.0 && p < 1.0) || !std::isfinite(v)) return false;
        if (i > 0 && !(p > probabilities[i - 1] && v > values[i - 1])) return false;
    }
    return true;
}

// Solves the n x n system m x = b (m row-major) by Gaussian elimination
// with partial pivoting: in column c the row at or below c with the largest
// |entry| (the first of equals) becomes the pivot row.  m and b are
// overwritten.  False, x unspecified, for a zero pivot (a singular matrix)
// or a solution that is not finite.
inline bool solve_linear(double *m, double *b, int n, double *x) {
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(m[r * n + c]) > std::fabs(m[pivot * n + c])) pivot = r;
        if (!(m[pivot * n + c] != 0.0)) return false;
        if (pivot != c) {
            for (int j = 0; j < n; ++j) std::swap(m[c * n + j], m[pivot * n + j]);
            std::swap(b[c], b[pivot]);
        }
        for (int r = c + 1; r < n; ++r) {
            const double f = m[r * n + c] / m[c * n + c];
            for (int j = c; j < n; ++j) m[r * n + j] -= f * m[c * n + j];
            b[r] -= f * b[c];
        }
    }
    for (int r = n - 1; r >= 0; --r) {
        double s = b[r];
        for (int j = r + 1; j < n; ++j) s -= m[r * n + j] * x[j];
        x[r] = s / m[r * n + r];
        if (!std::isfinite(x[r])) return false;
    }
    return true;
}

}  // namespace sampling::dist

#endif
