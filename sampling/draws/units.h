// units.h - the draws' first building blocks: a generator word as a unit
// value in (0, 1], the unit normal, and the math every draw uses.
//
// Internal: not installed, not part of the public interface.  Each formula
// of the draws lives once in draws/, as inline functions (templates over
// one value or vector lanes where the fills take them lane-wise); the
// single draws and the array fills call them, so both give the same bits.
#ifndef SAMPLING_DRAWS_UNITS_H
#define SAMPLING_DRAWS_UNITS_H

#include <cmath>
#include <cstdint>
#include <limits>

#include "sampling/math/draw_math.h"
#include "sampling/math/math_core.h"
#include "sampling/rng/step.h"

namespace sampling::core {
// Unnamed: each translation unit, the lanes' built for their own instruction
// sets among them, has its own copy.
namespace {

// The math of every draw (math/draw_math.h): the library's own, or the
// system's libm when built with SAMPLING_SYSTEM_MATH.
using math::draw_exp;
using math::draw_log;
using math::draw_pow;
using math::draw_sin;

// The formulas of the draws that the fills also evaluate on several lanes
// at once are templates over the value type T (double here, a vector of
// doubles in lanes/vector_math.h); draw_math<T> is their log, exp, sin,
// sqrt and pow (of a power that is the same for every lane).
template <class T>
struct draw_math;

template <>
struct draw_math<double> {
    static double log(double x) { return draw_log(x); }
    static double exp(double x) { return draw_exp(x); }
    static double sin(double x) { return draw_sin(x); }
    static double sqrt(double x) { return std::sqrt(x); }
    static double pow(double x, double y) { return draw_pow(x, y); }
};

// The nearest double to a 64-bit word (ties to even), without the branch on
// the top bit that a plain cast compiles to.  Both halves convert exactly and
// the high half times 2^32 stays within 53 bits, so the single rounded
// addition is the correctly rounded conversion.  Lanes whose vector unit
// converts unsigned words itself, rounding to nearest, take that
// instruction: the correctly rounded conversion is one value.
template <class U>
auto word_to_double(U x) {
    using L = math::lane<typename math::lane_by_bits<U>::type>;
    if constexpr (L::converts_words)
        return L::convert_word(x);
    else
        return L::low_word_to_double(x >> 32) * 4294967296.0 + L::low_word_to_double(x);
}

// A stepped state as a unit value in (0, 1]: the nearest double to
// x * 2^-64, word_to_double(x) * 2^-64 (scaling by a power of two keeps the
// rounding: the value is normal).  Unless the vector unit converts words,
// the high 52 bits and the low 12 bits become exact doubles by being put
// under the exponents of 1 and of 2^-12, which are then taken away; the one
// rounded addition of the two parts is the correctly rounded value, in
// seven operations rather than ten.
template <class U>
auto unit_from_word(U x) {
    using L = math::lane<typename math::lane_by_bits<U>::type>;
    if constexpr (L::converts_words) {
        return L::convert_word(x) * 0x1p-64;
    } else {
        auto high = L::from_bits((x >> 12) | 0x3ff0000000000000u) - 1.0;        // (x >> 12) 2^-52
        auto low = L::from_bits((x & 0xfffu) | 0x3f30000000000000u) - 0x1p-12;  // (x & 4095) 2^-64
        return high + low;
    }
}

// The next unit value of a state that is not zero (a zero state is replaced
// before the first step, below): the lanes step this way.
template <class U>
auto unit_step(U &state) {
    state = xorshift_word(state);
    return unit_from_word(state);
}

inline double unit_uniform(uint64_t *seed) { return unit_from_word(xorshift64(seed)); }

// The unit draws by their families' names (families.h).
inline double unit_uniform_draw(uint64_t *seed) { return unit_uniform(seed); }

// Box-Muller, sine branch: u1 feeds the radius, u2 the angle.
template <class T>
T normal_from_units(T u1, T u2) {
    using M = draw_math<T>;
    T r = M::sqrt(M::log(u1) * -2.0);
    return M::sin(u2 * 6.283185307179586) * r;
}

inline double unit_normal(uint64_t *seed) {
    double u1 = unit_uniform(seed);
    double u2 = unit_uniform(seed);
    return normal_from_units(u1, u2);
}

inline double unit_normal_draw(uint64_t *seed) { return unit_normal(seed); }

// A parameter outside a distribution's domain gives NaN before anything is
// drawn, so the state does not move.
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The draw of parameters outside a domain, for the fills: NaN, no steps.
inline double no_draw(uint64_t *) { return not_a_number; }

}  // namespace
}  // namespace sampling::core

#endif
