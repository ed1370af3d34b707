// math.h - the library's own log, exp, sin and pow.
//
// Internal: not installed, not part of the public interface.  They are built
// from IEEE-754 binary64 operations rounded to nearest (+, -, *, /),
// conversions, comparisons, bit manipulation and tables, with no fused
// multiply-add, so their results are the same bits on every IEEE-754
// machine: x86-64 with or without FMA, aarch64, 32-bit x86 with SSE2
// arithmetic.  Every result is within 1 ulp of the exact value (measured
// figures: the README's Figures; bench/math_accuracy measures them).  Special
// values follow C99 Annex F.  The methods are described in math.cpp, above
// each function.
#ifndef SAMPLING_MATH_H
#define SAMPLING_MATH_H

namespace sampling::math {

// Natural logarithm.  log(+-0) = -inf, log(x < 0) = NaN, log(1) = +0,
// log(+inf) = +inf, NaN gives NaN; subnormal inputs are exact inputs.
double log(double x);

// e^x.  Overflows to +inf above 709.782712893384, underflows through the
// subnormals to +0 below -745.1332191019412; exp(+-0) = 1, exp(-inf) = +0,
// exp(+inf) = +inf, NaN gives NaN.
double exp(double x);

// sin x for |x| <= 32 (the samplers use [0, 2 pi]).  sin(+-0) = +-0,
// subnormals give themselves; +-inf, NaN and |x| > 32 give NaN.
double sin(double x);

// x^y, every case of C99 Annex F: pow(x, +-0) = 1 and pow(1, y) = 1 even for
// NaN; x < 0 needs an integer y (else NaN) and takes the sign of odd y;
// zeros and infinities as the annex lists; overflow to +-inf, underflow
// through the subnormals to +-0.
double pow(double x, double y);

}  // namespace sampling::math

#endif
