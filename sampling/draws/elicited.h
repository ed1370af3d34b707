// elicited.h - the distributions people elicit: the mixture's and the
// discrete draw's cumulative pick, Bernoulli, exponential, Weibull,
// triangular, PERT and Student's t.
//
// Internal.  A parameter outside a distribution's domain gives NaN before
// anything is drawn, so the state does not move.
#ifndef SAMPLING_DRAWS_ELICITED_H
#define SAMPLING_DRAWS_ELICITED_H

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sampling/draws/gamma.h"
#include "sampling/draws/sum.h"
#include "sampling/draws/units.h"

namespace sampling::core {
// Unnamed: each translation unit, the lanes' built for their own instruction
// sets among them, has its own copy.
namespace {

// The cumulative-weight rule of the mixture and the discrete draw: the first
// i whose cumulative normalised weight, weights[0]/total + ... +
// weights[i]/total formed as the scan goes (no temporary array), is strictly
// greater than p; n - 1 when none is (all-zero or NaN weights, rounding).
// An infinite total would make every normalised weight 0 or NaN and so pick
// the last: weights_are_bad keeps such totals away.
inline double cumulative_first(const double *weights, double total) { return weights[0] / total; }
inline double cumulative_next(double cumulative, double weight, double total) {
    return cumulative + weight / total;
}

inline int cumulative_pick(const double *weights, int n, double total, double p) {
    double cumulative = cumulative_first(weights, total);
    for (int i = 0; i < n; ++i) {
        if (i > 0) cumulative = cumulative_next(cumulative, weights[i], total);
        if (cumulative > p) return i;
    }
    return n - 1;
}

// The same rule over the cumulative weights formed once, as the scan forms
// them, for a fill's many draws: no division a draw, and where they never
// decrease (no negative or NaN weight) the first greater than p is found by
// halving.
struct cumulative_table {
    const double *cumulative;  // n of them, cumulative[i] as cumulative_pick forms it
    int n;
    bool ordered;  // never decreasing
};

inline void cumulative_weights(const double *weights, int n, double total, double *cumulative) {
    cumulative[0] = cumulative_first(weights, total);
    for (int i = 1; i < n; ++i) cumulative[i] = cumulative_next(cumulative[i - 1], weights[i], total);
}

inline bool never_decreasing(const double *cumulative, int n) {
    for (int i = 1; i < n; ++i)
        if (!(cumulative[i] >= cumulative[i - 1])) return false;
    return cumulative[0] == cumulative[0];
}

inline int table_pick(const cumulative_table &t, double p) {
    if (t.ordered) {
        const double *at = std::upper_bound(t.cumulative, t.cumulative + t.n, p);
        return at == t.cumulative + t.n ? t.n - 1 : static_cast<int>(at - t.cumulative);
    }
    for (int i = 0; i < t.n; ++i)
        if (t.cumulative[i] > p) return i;
    return t.n - 1;
}

// A weights' total of +-inf (an infinite weight, or finite weights whose sum
// overflows) is outside the mixture's and the discrete draw's domain.
inline bool total_is_bad(double total) { return total == infinity || total == -infinity; }

// The discrete draw's domain, and its weights' total: false (nothing drawn)
// for no values, a null array or a total of +-inf.  A fill sums the
// weights once for all its draws.
inline bool discrete_total(const double *values, const double *weights, int n, double *total) {
    if (n < 1 || values == nullptr || weights == nullptr) return false;
    *total = sum_in_order(weights, n);
    return !total_is_bad(*total);
}

// One discrete draw once the weights' total is known (a fill sums them once).
inline double discrete_at(const double *values, const double *weights, int n, double total, double u) {
    return values[cumulative_pick(weights, n, total, u)];
}

inline double discrete_pick(const double *values, const double *weights, int n, double total,
                            uint64_t *seed) {
    return discrete_at(values, weights, n, total, unit_uniform(seed));
}

inline double discrete_draw(const double *values, const double *weights, int n, uint64_t *seed) {
    double total = 0.0;
    if (!discrete_total(values, weights, n, &total)) return not_a_number;
    return discrete_pick(values, weights, n, total, seed);
}

// The one-step draws: Bernoulli, exponential, Weibull and triangular (the
// one_step families of families.h, and Weibull, whose fill takes its
// transform on vector lanes).  A draw is <name>_at(<name>_setup(parameters), u) of one unit
// uniform u, and parameters for which <name>_is_bad holds give NaN and draw
// nothing; the single draw makes the setup each time, a fill once.

// 1 when u <= p: never for p <= 0 (u > 0), always for p >= 1 (u <= 1).
inline bool bernoulli_is_bad(double p) { return std::isnan(p); }
inline double bernoulli_setup(double p) { return p; }
inline double bernoulli_at(double p, double u) { return u <= p ? 1.0 : 0.0; }

inline double bernoulli_draw(double p, uint64_t *seed) {
    if (bernoulli_is_bad(p)) return not_a_number;
    return bernoulli_at(bernoulli_setup(p), unit_uniform(seed));
}

// -ln u as 0 - ln u, so that u = 1 gives +0 (not -0); at most 64 ln 2.  For
// one value or for lanes (the Weibull fill).
template <class T>
T unit_exponential_from(T u) {
    return 0.0 - draw_math<T>::log(u);
}

inline bool exponential_is_bad(double rate) { return !(rate > 0.0); }
inline double exponential_setup(double rate) { return rate; }
template <class T>
T exponential_at(double rate, T u) {
    return unit_exponential_from(u) / rate;
}

inline double exponential_draw(double rate, uint64_t *seed) {
    if (exponential_is_bad(rate)) return not_a_number;
    return exponential_at(exponential_setup(rate), unit_uniform(seed));
}

inline bool weibull_is_bad(double shape, double scale) {
    return !(shape > 0.0) || !(scale > 0.0) || scale == infinity;
}

// scale (-ln u)^power with power = 1 / shape.
struct weibull_scale {
    double scale, power;
};

inline weibull_scale weibull_setup(double shape, double scale) { return {scale, 1.0 / shape}; }
template <class T>
T weibull_at(const weibull_scale &w, T u) {
    return w.scale * draw_math<T>::pow(unit_exponential_from(u), w.power);
}

inline double weibull_draw(double shape, double scale, uint64_t *seed) {
    if (weibull_is_bad(shape, scale)) return not_a_number;
    return weibull_at(weibull_setup(shape, scale), unit_uniform(seed));
}

// Triangular and PERT: low <= mode <= high with a finite width.  NaN bounds,
// infinite bounds, a mode outside and low > high all fail it.
inline bool mode_is_outside(double low, double mode, double high) {
    return !(low <= mode && mode <= high && std::isfinite(high - low));
}

// The triangle's inverse distribution function, with the two sides as
// shares of the width so that no product can overflow.
struct triangle {
    double low, high, width;
    double left;   // (mode - low) / width: the distribution function at the mode
    double right;  // (high - mode) / width
};

inline bool triangular_is_bad(double low, double mode, double high) {
    return mode_is_outside(low, mode, high);
}

// For a mode inside; low = high gives a width and shares of 0.
inline triangle triangular_setup(double low, double mode, double high) {
    const double width = high - low;
    if (width == 0.0) return {low, high, 0.0, 0.0, 0.0};
    return {low, high, width, (mode - low) / width, (high - mode) / width};
}

// u below the mode's share takes the left side, low + width sqrt(u left);
// otherwise the right, high - width sqrt((1 - u) right), so u = 1 gives
// high exactly and a mode at low or at high has one side only.  Each side
// is held within the bounds that rounding could cross.
inline double triangular_at(const triangle &t, double u) {
    if (u < t.left) return std::min(t.low + t.width * std::sqrt(u * t.left), t.high);
    return std::max(t.high - t.width * std::sqrt((1.0 - u) * t.right), t.low);
}

inline double triangular_draw(double low, double mode, double high, uint64_t *seed) {
    if (triangular_is_bad(low, mode, high)) return not_a_number;
    return triangular_at(triangular_setup(low, mode, high), unit_uniform(seed));
}

// PERT's beta shapes, 1 + 4 (mode - low) / (high - low) and
// 1 + 4 (high - mode) / (high - low), the shares taken first (so a mode at a
// bound gives exactly 1 and 5).  NaN for parameters outside the domain and
// for low = high (0/0), so that the beta draws nothing.
struct pert_shapes {
    double alpha, beta;
};

inline pert_shapes pert_setup(double low, double mode, double high) {
    if (mode_is_outside(low, mode, high)) return {not_a_number, not_a_number};
    const double width = high - low;
    return {1.0 + 4.0 * ((mode - low) / width), 1.0 + 4.0 * ((high - mode) / width)};
}

// The draw from its beta value x: low + (high - low) x, held at or below
// high; low = high gives low (its beta was NaN and drew nothing).
inline double pert_from_beta(double low, double mode, double high, double x) {
    if (mode_is_outside(low, mode, high)) return not_a_number;
    if (low == high) return low;
    return std::min(low + (high - low) * x, high);
}

inline double pert_draw(double low, double mode, double high, uint64_t *seed) {
    const pert_shapes s = pert_setup(low, mode, high);
    return pert_from_beta(low, mode, high, beta_draw(s.alpha, s.beta, seed));
}

// Student's t from its unit normal z and its gamma(dof / 2) g, for one value
// or for lanes.
template <class T>
T student_t_from(T z, T g, double dof) {
    return z / draw_math<T>::sqrt(2.0 * g / dof);
}

// z / sqrt(2 g / dof), z a unit normal drawn first and g = gamma(dof / 2);
// dof = +inf gives z.  A dof whose half is not above 0 draws nothing.
inline double student_t_shape(double dof) { return dof * 0.5; }

inline double student_t_draw(double dof, uint64_t *seed) {
    const double shape = student_t_shape(dof);
    if (gamma_shape_is_bad(shape)) return not_a_number;
    const double z = unit_normal(seed);
    if (dof == infinity) return z;
    const double g = gamma_draw(shape, seed);
    return student_t_from(z, g, dof);
}

}  // namespace
}  // namespace sampling::core

#endif
