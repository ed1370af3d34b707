// asin.h - the library's own arcsine on [-1/2, 1/2], for the rank
// correlations' conversion back from normal scores, rho = (6 / pi) asin(r / 2).
//
// Internal.  Built from IEEE-754 basic operations in one fixed order, so the
// result is the same bits on every IEEE-754 machine; the method and its
// measured error are in asin.cpp.
#ifndef SAMPLING_MATH_ASIN_H
#define SAMPLING_MATH_ASIN_H

namespace sampling::math {

// asin x for |x| <= 1/2, odd to the bit (asin(-x) = -asin(x), asin(+-0) =
// +-0); NaN or |x| > 1/2: NaN.
double asin(double x);

}  // namespace sampling::math

#endif
