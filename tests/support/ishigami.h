// The Ishigami function, whose Sobol' indices are known in closed form:
//   f = sin x1 + a sin^2 x2 + b x3^4 sin x1,  x1, x2, x3 uniform on [-pi, pi],
// with a = 7 and b = 0.1.  The one copy the tests, the benchmarks and the
// Python tests' C reference (python/tests/c_reference.cpp) use; the NumPy
// model of python/tests/test_sobol.py is the same formula, written in the
// same order so that the two give the same bits.
#ifndef SAMPLING_TESTS_ISHIGAMI_H
#define SAMPLING_TESTS_ISHIGAMI_H

#include <cmath>

#include "sampling/sampling.h"

namespace ishigami {

constexpr double pi = 3.141592653589793;
constexpr double a = 7.0, b = 0.1;

// f at the factors; the products grouped as written, sin x1 taken once.
inline double f(double x1, double x2, double x3) {
    const double s1 = std::sin(x1), s2 = std::sin(x2);
    return s1 + a * (s2 * s2) + b * (((x3 * x3) * x3) * x3) * s1;
}

// The model of a Sobol' design: factor i uniform on [-pi, pi] from label i.
inline double model(void *, sample_simulation *sim) {
    const double x1 = sample_uniform(-pi, pi, sample_input(sim, 0));
    const double x2 = sample_uniform(-pi, pi, sample_input(sim, 1));
    const double x3 = sample_uniform(-pi, pi, sample_input(sim, 2));
    return f(x1, x2, x3);
}

// The variance's parts: x1 alone, x2 alone, and x1 with x3 (x3 has no part
// of its own); the indices, first order and total, follow from them.
constexpr double pi4 = pi * pi * pi * pi;
constexpr double part_1 = 0.5 * (1.0 + b * pi4 / 5.0) * (1.0 + b * pi4 / 5.0);
constexpr double part_2 = a * a / 8.0;
constexpr double part_13 = 8.0 * b * b * pi4 * pi4 / 225.0;
constexpr double variance = part_1 + part_2 + part_13;
constexpr double first[3] = {part_1 / variance, part_2 / variance, 0.0};
constexpr double total[3] = {(part_1 + part_13) / variance, part_2 / variance, part_13 / variance};

}  // namespace ishigami

#endif
