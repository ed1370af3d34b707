// draw_math.h - the log, exp, sin and pow the draws use.
//
// Internal.  The library's own functions (math.h: the same bits on every
// IEEE-754 machine) by default, or the system's libm when built with
// SAMPLING_SYSTEM_MATH (the bits then depend on that libm and, with glibc,
// on the CPU's features).  sqrt is an IEEE-754 basic operation either way.
// Every draw and normal_quantile take their math from here, so the choice
// is made once.
#ifndef SAMPLING_MATH_DRAW_MATH_H
#define SAMPLING_MATH_DRAW_MATH_H

#include <cmath>

#include "sampling/math/math.h"

#if defined(__FAST_MATH__)
#error "sampling must be built without fast-math: it changes the bits of every draw"
#endif

namespace sampling::math {
// Unnamed: the lanes' translation units, each built for its own instruction
// set, take their own copies.
namespace {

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

}  // namespace
}  // namespace sampling::math

#endif
