// core.h - the per-draw building blocks shared by every sampler of the library.
//
// Internal: not installed, not part of the public interface.  Each formula
// lives here once; the single draws and the array fills call these helpers, so
// both give the same bits.
#ifndef SAMPLING_CORE_H
#define SAMPLING_CORE_H

#include <cmath>
#include <cstdint>
#include <limits>

#include "sampling/math.h"
#include "sampling/sampling.h"

#if defined(__FAST_MATH__)
#error "sampling must be built without fast-math: it changes the bits of every draw"
#endif

namespace sampling::core {
// Unnamed: every helper, the generator step among them, has internal linkage.
namespace {

// The math of every draw: the library's own log, exp, sin and pow (the same
// bits on every IEEE-754 machine), or the system's libm when built with
// SAMPLING_SYSTEM_MATH (the bits then depend on that libm and, with glibc,
// on the CPU's features).  sqrt is an IEEE-754 basic operation either way.
#if SAMPLING_SYSTEM_MATH
inline double draw_log(double x) { return std::log(x); }
inline double draw_exp(double x) { return std::exp(x); }
inline double draw_sin(double x) { return std::sin(x); }
inline double draw_pow(double x, double y) { return std::pow(x, y); }
#else
inline double draw_log(double x) { return math::log(x); }
inline double draw_exp(double x) { return math::exp(x); }
inline double draw_sin(double x) { return math::sin(x); }
inline double draw_pow(double x, double y) { return math::pow(x, y); }
#endif

// The xorshift map (shifts 13, 7, 17) on one word.  It is linear over
// GF(2), which is what lets the state jump ahead.
constexpr uint64_t xorshift_word(uint64_t x) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

// A zero state is the map's fixed point; it is replaced by a nonzero
// constant.  Nonzero states never become zero, so the replacement can only
// happen before the first step.
constexpr uint64_t nonzero_state(uint64_t x) { return x != 0 ? x : SAMPLING_ZERO_STATE_REPLACEMENT; }

// One generator step: the new state, also returned.
inline uint64_t xorshift64(uint64_t *seed) {
    uint64_t x = xorshift_word(nonzero_state(*seed));
    *seed = x;
    return x;
}

// The nearest double to a 64-bit word (ties to even), without the branch on
// the top bit that a plain cast compiles to.  Both halves convert exactly and
// the high half times 2^32 stays within 53 bits, so the single rounded
// addition is the correctly rounded conversion.
inline double word_to_double(uint64_t x) {
    return static_cast<double>(static_cast<uint32_t>(x >> 32)) * 4294967296.0 +
           static_cast<double>(static_cast<uint32_t>(x));
}

// A stepped state as a unit value in (0, 1].
inline double unit_from_word(uint64_t x) { return word_to_double(x) * 0x1p-64; }

inline double unit_uniform(uint64_t *seed) { return unit_from_word(xorshift64(seed)); }

// Box-Muller, sine branch: u1 feeds the radius, u2 the angle.
inline double normal_from_units(double u1, double u2) {
    double r = std::sqrt(draw_log(u1) * -2.0);
    return draw_sin(u2 * 6.283185307179586) * r;
}

inline double unit_normal(uint64_t *seed) {
    double u1 = unit_uniform(seed);
    double u2 = unit_uniform(seed);
    return normal_from_units(u1, u2);
}

inline double scale_shift(double z, double sigma, double mean) { return (z * sigma) + mean; }

// Location and scale of the normal whose central 90% interval is [low, high].
inline double ci90_mean(double low, double high) { return (low + high) * 0.5; }
inline double ci90_sigma(double low, double high) { return (high - low) / 3.2897072539029453; }

// The location-scale draws, one home each for the single draws and the fills.
inline double uniform_draw(double start, double end, uint64_t *seed) {
    return unit_uniform(seed) * (end - start) + start;
}

inline double normal_draw(double mean, double sigma, uint64_t *seed) {
    return scale_shift(unit_normal(seed), sigma, mean);
}

inline double lognormal_draw(double logmean, double logsigma, uint64_t *seed) {
    return draw_exp(normal_draw(logmean, logsigma, seed));
}

inline double ci90_draw(double low, double high, uint64_t *seed) {
    return normal_draw(ci90_mean(low, high), ci90_sigma(low, high), seed);
}

inline double to_draw(double low, double high, uint64_t *seed) {
    return draw_exp(ci90_draw(draw_log(low), draw_log(high), seed));
}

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
inline double gamma_v(const gamma_shape &g, double x) { return 1.0 + g.c * x; }

// The rest of a candidate whose v is above 0, once its uniform u is drawn:
// cube v, then the squeeze and, only when the squeeze fails, the test with
// its two logarithms.  On acceptance *value is the gamma draw.  The squeeze
// and log u depend on the candidate alone, not on the shape, so a candidate
// judged for two shapes computes them once (gamma_squeezed, gamma_log_test).
inline bool gamma_squeezed(double x, double u) { return u < 1.0 - (x * ((x * x) * x)) * 0.0331; }

inline double gamma_cube(const gamma_shape &g, double v, double *value) {
    double v3 = (v * v) * v;
    *value = g.d * v3;
    return v3;
}

inline bool gamma_log_test(const gamma_shape &g, double x, double v3, double log_u) {
    return log_u < (x * x) * 0.5 + g.d * ((1.0 - v3) + draw_log(v3));
}

inline bool gamma_accepts(const gamma_shape &g, double x, double v, double u, double *value) {
    double v3 = gamma_cube(g, v, value);
    if (gamma_squeezed(x, u)) return true;
    return gamma_log_test(g, x, v3, draw_log(u));
}

inline bool gamma_shape_is_bad(double alpha) { return !(alpha > 0.0); }

// The boost for shapes below 1: gamma(1 + alpha) * u^(1/alpha).
inline double gamma_boost(double g, double u, double alpha) { return draw_pow(u, 1.0 / alpha) * g; }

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
inline double gamma_draw(double alpha, uint64_t *seed) {
    if (gamma_shape_is_bad(alpha)) return std::numeric_limits<double>::quiet_NaN();
    if (alpha >= 1.0) return gamma_rejection(gamma_setup(alpha), seed);
    double g = gamma_rejection(gamma_setup(1.0 + alpha), seed);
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

}  // namespace
}  // namespace sampling::core

#endif
