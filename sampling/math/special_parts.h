// series.h - polynomials evaluated by Horner's rule, in doubles or with
// their first terms in double-double: the special functions' series.
//
// Internal.  The operations are written in one fixed order, so the results
// are the same bits on every IEEE-754 machine (the build forbids fused
// multiply-adds).
#ifndef SAMPLING_MATH_SERIES_H
#define SAMPLING_MATH_SERIES_H

#include "sampling/math/double_double.h"

namespace sampling::math::series {

// c[n-1] x^(n-1) + ... + c[0] in doubles.
template <int n>
double polynomial(const double (&c)[n], double x) {
    double s = c[n - 1];
    for (int i = n - 2; i >= 0; --i) s = s * x + c[i];
    return s;
}

// head[0] + x (head[1] + ... + x (head[n-1] + x tail)) in double-double, for
// a double or a double-double x: a series whose first n terms need more
// than 53 bits and whose rest, tail, does not.
template <int n, class X>
detail::dd with_head(const detail::dd (&head)[n], double tail, X x) {
    detail::dd s = {tail, 0.0};
    for (int i = n - 1; i >= 0; --i) s = detail::add(detail::mul(s, x), head[i]);
    return s;
}

}  // namespace sampling::math::series

#endif
