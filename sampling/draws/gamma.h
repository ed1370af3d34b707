// gamma.h - the gamma family: gamma by Marsaglia-Tsang with the squeeze and
// the boost below 1, beta as a ratio of two gammas, and the rule of
// succession's shapes; and the aligned candidates the family's fills judge
// ahead of time (fills/gamma_block.h), for one value or for lanes.
//
// Internal.
#ifndef SAMPLING_DRAWS_GAMMA_H
#define SAMPLING_DRAWS_GAMMA_H

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "sampling/draws/units.h"

namespace sampling::core {
// Unnamed: each translation unit, the lanes' built for their own instruction
// sets among them, has its own copy.
namespace {

// Marsaglia-Tsang constants for a shape alpha >= 1.
struct gamma_shape {
    double d;
    double c;
};

inline gamma_shape gamma_setup(double alpha) {
    double d = alpha - 0.3333333333333333;
    return {d, 1.0 / std::sqrt(9.0 * d)};
}

// v = 1 + c x before cubing; a candidate with v <= 0 is thrown away before
// its uniform is drawn.
template <class T>
T gamma_v(const gamma_shape &g, T x) {
    return 1.0 + g.c * x;
}

// The rest of a candidate whose v is above 0, once its uniform u is drawn:
// cube v, then the squeeze and, only when the squeeze fails, the test with
// its two logarithms.  On acceptance *value is the gamma draw.  The squeeze
// and log u depend on the candidate alone, not on the shape, so a candidate
// judged for two shapes computes them once (gamma_squeezed, gamma_log_test).
// For lanes (lanes/) the tests give a mask per lane.
template <class T>
auto gamma_squeezed(T x, T u) {
    return u < 1.0 - (x * ((x * x) * x)) * 0.0331;
}

template <class T>
T gamma_cube(const gamma_shape &g, T v, T *value) {
    T v3 = (v * v) * v;
    *value = g.d * v3;
    return v3;
}

template <class T>
auto gamma_log_test(const gamma_shape &g, T x, T v3, T log_u) {
    return log_u < (x * x) * 0.5 + g.d * ((1.0 - v3) + draw_math<T>::log(v3));
}

inline bool gamma_accepts(const gamma_shape &g, double x, double v, double u, double *value) {
    double v3 = gamma_cube(g, v, value);
    if (gamma_squeezed(x, u)) return true;
    return gamma_log_test(g, x, v3, draw_log(u));
}

// ---- Aligned candidates, for the gamma family's fills --------------------
// With every shape >= 1 the fills judge candidates that start 3 steps apart
// (a normal x, then a uniform u), for one shape or for both shapes of a
// ratio, ahead of the walk that picks the draws.  A candidate's flags per
// shape: accepted, or thrown (v <= 0: such a candidate really takes 2
// steps, so the walk stops there).

// Steps of a candidate, and of a thrown one (v <= 0: no uniform).
constexpr uint64_t candidate_steps = 3, thrown_steps = 2;

constexpr int candidate_accepted(int shape) { return 1 << (2 * shape); }
constexpr int candidate_thrown(int shape) { return 2 << (2 * shape); }

// The same flags as the bytes that candidate arrays hold.
constexpr uint8_t accepted_bit(int shape) { return static_cast<uint8_t>(candidate_accepted(shape)); }
constexpr uint8_t thrown_bit(int shape) { return static_cast<uint8_t>(candidate_thrown(shape)); }

// Conditions as masks, all bits set where true: from a bool for one value,
// the comparison's result itself for lanes.
inline int64_t as_mask(bool b) { return -static_cast<int64_t>(b); }
template <class M>
M as_mask(M m) {
    return m;
}

template <class T>
struct candidate {
    typename math::lane<T>::int_type flags;
    T value[2];  // each shape's gamma, where it accepts
};

// The candidate of normal x and uniform u for shapes g[0, shapes): the rule
// of gamma_accepts, with the squeeze and log u shared by the shapes and each
// logarithm taken only where some value needs it.
template <class T>
candidate<T> judge_candidate_of(const gamma_shape *g, int shapes, T x, T u) {
    using L = math::lane<T>;
    auto squeezed = as_mask(gamma_squeezed(x, u));
    using mask = std::remove_const_t<decltype(squeezed)>;
    candidate<T> c{};
    mask thrown[2] = {}, tested[2] = {}, flags = {};
    T v3[2] = {};
    for (int k = 0; k < shapes; ++k) {
        T v = gamma_v(g[k], x);
        thrown[k] = as_mask(v <= 0.0);
        v3[k] = gamma_cube(g[k], v, &c.value[k]);
        tested[k] = ~(squeezed | thrown[k]);  // where the log test decides
    }
    T log_u{};
    if (L::any(tested[0] | tested[1])) log_u = draw_math<T>::log(u);
    for (int k = 0; k < shapes; ++k) {
        mask accepted = squeezed;
        if (L::any(tested[k])) accepted |= tested[k] & as_mask(gamma_log_test(g[k], x, v3[k], log_u));
        flags |= (thrown[k] & candidate_thrown(k)) | (~thrown[k] & accepted & candidate_accepted(k));
    }
    c.flags = flags;
    return c;
}

// The candidate at state s, which is not zero: its normal, then its uniform.
template <class U>
auto judge_candidate(const gamma_shape *g, int shapes, U &s) {
    using T = typename math::lane_by_bits<U>::type;
    T u1 = unit_step(s);
    T u2 = unit_step(s);
    T x = normal_from_units(u1, u2);
    T u = unit_step(s);
    return judge_candidate_of(g, shapes, x, u);
}

inline bool gamma_shape_is_bad(double alpha) { return !(alpha > 0.0); }

// The boost for shapes below 1: gamma(1 + alpha) * u^(1/alpha), for one
// value or for lanes; the fills raise a batch of uniforms to the power
// first (boost_power), then multiply (boosted).
inline double boost_power(double alpha) { return 1.0 / alpha; }
template <class T>
T boosted(T g, T powered) {
    return powered * g;
}
template <class T>
T gamma_boost(T g, T u, double alpha) {
    return boosted(g, draw_math<T>::pow(u, boost_power(alpha)));
}

// One gamma draw for a shape >= 1: candidates until one is accepted.
inline double gamma_rejection(const gamma_shape &g, uint64_t *seed) {
    for (;;) {
        double x = unit_normal(seed);
        double v = gamma_v(g, x);
        if (v <= 0.0) continue;
        double u = unit_uniform(seed);
        double value;
        if (gamma_accepts(g, x, v, u, &value)) return value;
    }
}

// A gamma draw for any shape.  A shape that is NaN or not above 0 gives NaN
// and draws nothing.  Below 1 the boost draws gamma(1 + alpha) first (that
// shape is >= 1, so this is the one level the boost ever recurses), then its
// uniform.
inline bool gamma_boosts(double alpha) { return !(alpha >= 1.0); }

// The shape whose candidates a gamma draw of shape alpha judges.
inline double rejection_shape(double alpha) { return gamma_boosts(alpha) ? 1.0 + alpha : alpha; }

inline double gamma_draw(double alpha, uint64_t *seed) {
    if (gamma_shape_is_bad(alpha)) return std::numeric_limits<double>::quiet_NaN();
    double g = gamma_rejection(gamma_setup(rejection_shape(alpha)), seed);
    if (!gamma_boosts(alpha)) return g;
    double u = unit_uniform(seed);
    return gamma_boost(g, u, alpha);
}

inline double ratio(double x, double y) { return x / (x + y); }

inline double beta_draw(double a, double b, uint64_t *seed) {
    double x = gamma_draw(a, seed);
    double y = gamma_draw(b, seed);
    return ratio(x, y);
}

// The rule of succession's shapes, in the order its two gammas are drawn.
inline double laplace_first_shape(double successes) { return successes + 1.0; }
inline double laplace_second_shape(double failures) { return 1.0 + failures; }

inline double laplace_draw(double successes, double failures, uint64_t *seed) {
    return beta_draw(laplace_first_shape(successes), laplace_second_shape(failures), seed);
}

}  // namespace
}  // namespace sampling::core

#endif
