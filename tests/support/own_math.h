// Whether the library was built with its own log, exp, sin and pow, whose
// bits the tests may pin; the system's libm (SAMPLING_SYSTEM_MATH) may
// round a log or a pow the other way, so there only accuracy and steps are
// held.
#ifndef SAMPLING_TESTS_OWN_MATH_H
#define SAMPLING_TESTS_OWN_MATH_H

#ifdef SAMPLING_SYSTEM_MATH
constexpr bool own_math = false;
#else
constexpr bool own_math = true;
#endif

#endif
