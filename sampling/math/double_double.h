// double_double.h - sums and products carried to about 106 bits as the
// unevaluated sum of two doubles, hi + lo with |lo| <= ulp(hi) / 2.
//
// Internal.  Built from error-free transformations that use only rounded +,
// -, * and / (Knuth's two-sum, Dekker's split product), so they give the same
// bits wherever the doubles are IEEE and no multiply-add is fused, which the
// build guarantees (-ffp-contract=off).  No operation here may see a value
// above about 2^995 (the split would overflow) or near the subnormals (the
// split loses its exactness there); the callers keep to modest magnitudes.
#ifndef SAMPLING_DOUBLE_DOUBLE_H
#define SAMPLING_DOUBLE_DOUBLE_H

#include <cmath>

namespace sampling::detail {

struct dd {
    double hi, lo;  // the value is hi + lo; hi is it rounded to a double
};

// a + b exactly, for any a and b.
inline dd two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a + b exactly, when |a| >= |b| (or a is 0).
inline dd quick_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a * b exactly: a and b split into 26-bit halves whose products are exact.
inline dd two_product(double a, double b) {
    const double ca = 134217729.0 * a, cb = 134217729.0 * b;  // 2^27 + 1
    const double ah = ca - (ca - a), al = a - ah;
    const double bh = cb - (cb - b), bl = b - bh;
    const double p = a * b;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline dd add(dd a, dd b) {
    dd s = two_sum(a.hi, b.hi);
    const dd t = two_sum(a.lo, b.lo);
    s = quick_two_sum(s.hi, s.lo + t.hi);
    return quick_two_sum(s.hi, s.lo + t.lo);
}

inline dd add(dd a, double b) {
    const dd s = two_sum(a.hi, b);
    return quick_two_sum(s.hi, s.lo + a.lo);
}

inline dd sub(dd a, dd b) { return add(a, dd{-b.hi, -b.lo}); }

inline dd mul(dd a, dd b) {
    const dd p = two_product(a.hi, b.hi);
    return quick_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline dd mul(dd a, double b) {
    const dd p = two_product(a.hi, b);
    return quick_two_sum(p.hi, p.lo + a.lo * b);
}

// a / b: three quotient digits, each from the remainder left by the last.
inline dd div(dd a, dd b) {
    const double q1 = a.hi / b.hi;
    dd r = sub(a, mul(b, q1));
    const double q2 = r.hi / b.hi;
    r = sub(r, mul(b, q2));
    const double q3 = r.hi / b.hi;
    return add(quick_two_sum(q1, q2), q3);
}

inline dd div(dd a, double b) { return div(a, dd{b, 0.0}); }

// sqrt(a) for a double a > 0: the rounded root and one Newton correction.
inline dd sqrt_dd(double a) {
    const double h = std::sqrt(a);
    const dd sq = two_product(h, h);
    return quick_two_sum(h, ((a - sq.hi) - sq.lo) / (2.0 * h));
}

// a < b, for values in the form above.
inline bool less(dd a, dd b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }

}  // namespace sampling::detail

#endif
