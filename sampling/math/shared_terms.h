// shared_terms.h - what the special functions share: polynomials by
// Horner's rule, in doubles or with their first terms in double-double, and
// (normal_functions.cpp) the logarithm and exponential carried beyond a
// double and Mills' ratio of the normal tail.
//
// Internal.  The operations are written in one fixed order, so the results
// are the same bits on every IEEE-754 machine (the build forbids fused
// multiply-adds).
#ifndef SAMPLING_MATH_SHARED_TERMS_H
#define SAMPLING_MATH_SHARED_TERMS_H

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

// c[n-1] x^(n-1) + ... + c[0] in doubles as its even and odd halves, each
// by Horner's rule in x^2, then even + x odd: two chains of half the length
// where one would wait on the other (the plain forms').
template <int n>
double polynomial_halves(const double (&c)[n], double x) {
    const double x2 = x * x;
    const int last_even = (n - 1) / 2 * 2, last_odd = n % 2 == 0 ? n - 1 : n - 2;
    double even = c[last_even], odd = last_odd > 0 ? c[last_odd] : 0.0;
    for (int i = last_even - 2; i >= 0; i -= 2) even = even * x2 + c[i];
    for (int i = last_odd - 2; i >= 1; i -= 2) odd = odd * x2 + c[i];
    return even + x * odd;
}

// The same series with its head rounded to doubles, all in doubles: the
// plain forms' (probability_functions.h).
template <int n>
double with_plain_head(const detail::dd (&head)[n], double tail, double x) {
    double s = tail;
    for (int i = n - 1; i >= 0; --i) s = s * x + head[i].hi;
    return s;
}

}  // namespace sampling::math::series

namespace sampling::math::terms {

// A value m 2^k, kept apart so that tiny values keep their digits.
struct scaled {
    detail::dd m;
    int k;
};

// m 2^k as a double-double (its low part may underflow).
detail::dd unscaled(scaled v);

// e^a for |a| <= 1400, m in [0.7, 1.42]: within about 2^-100 of the value,
// beyond the error in a.
scaled exp_scaled(detail::dd a);

// log u for a positive finite u = hi + lo, within about a fifth of an ulp
// before rounding.
detail::dd log_extended(detail::dd u);

// Mills' ratio P(Z > y) / phi(y) of the standard normal for y >= 1/2.
detail::dd mills_ratio(double y);

}  // namespace sampling::math::terms

#endif
