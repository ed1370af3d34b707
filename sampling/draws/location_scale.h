// location_scale.h - the uniform and normal families: uniform, normal,
// lognormal and the two from a 90% interval (normal_from_90_ci, to).
//
// Internal.  Each draw is written from its units (uniform_at, normal_at,
// lognormal_at), one home for the single draws, the fills and the fills'
// lanes.
#ifndef SAMPLING_DRAWS_LOCATION_SCALE_H
#define SAMPLING_DRAWS_LOCATION_SCALE_H

#include <cstdint>

#include "sampling/draws/units.h"

namespace sampling::core {
// Unnamed: each translation unit, the lanes' built for their own instruction
// sets among them, has its own copy.
namespace {

template <class T>
T scale_shift(T z, double sigma, double mean) {
    return (z * sigma) + mean;
}

// Location and scale of the normal whose central 90% interval is [low, high].
inline double ci90_mean(double low, double high) { return (low + high) * 0.5; }
inline double ci90_sigma(double low, double high) { return (high - low) / 3.2897072539029453; }

// The location-scale draws from their units, one home each for the single
// draws, the fills and the fills' lanes.
template <class T>
T uniform_at(T u, double start, double end) {
    return u * (end - start) + start;
}

template <class T>
T normal_at(T u1, T u2, double mean, double sigma) {
    return scale_shift(normal_from_units(u1, u2), sigma, mean);
}

template <class T>
T lognormal_at(T u1, T u2, double logmean, double logsigma) {
    return draw_math<T>::exp(normal_at(u1, u2, logmean, logsigma));
}

inline double uniform_draw(double start, double end, uint64_t *seed) {
    return uniform_at(unit_uniform(seed), start, end);
}

inline double normal_draw(double mean, double sigma, uint64_t *seed) {
    double u1 = unit_uniform(seed);
    double u2 = unit_uniform(seed);
    return normal_at(u1, u2, mean, sigma);
}

inline double lognormal_draw(double logmean, double logsigma, uint64_t *seed) {
    double u1 = unit_uniform(seed);
    double u2 = unit_uniform(seed);
    return lognormal_at(u1, u2, logmean, logsigma);
}

inline double normal_from_90_ci_draw(double low, double high, uint64_t *seed) {
    return normal_draw(ci90_mean(low, high), ci90_sigma(low, high), seed);
}

// sample_to from the logarithms of its bounds: a fill takes them once.
inline double to_draw_from_logs(double log_low, double log_high, uint64_t *seed) {
    return lognormal_draw(ci90_mean(log_low, log_high), ci90_sigma(log_low, log_high), seed);
}

inline double to_draw(double low, double high, uint64_t *seed) {
    return to_draw_from_logs(draw_log(low), draw_log(high), seed);
}

}  // namespace
}  // namespace sampling::core

#endif
