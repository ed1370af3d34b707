// asin.cpp - asin x for |x| <= 1/2.
//
// Taylor's series around 0: asin x = x + x t (c_1 + c_2 t + ... + c_25 t^24)
// with t = x^2 and c_n = binom(2n, n) / (4^n (2n + 1)).  At t <= 1/4 the
// terms past c_25 add less than 2^-60 of x.  Each coefficient is worked out
// at compile time: binom(2n, n) (below 2^47) is an exact integer, divided
// once by 2n + 1 (one rounding) and scaled exactly by 4^-n, so it is the
// double nearest its rational.  The polynomial runs by Horner's rule on
// positive terms, and x t P(t) is at most 0.048 of the result, so its
// roundings cost a small part of an ulp; the last addition rounds once more.
// Measured against 60-digit values (mpmath) at 10^6 points of [-1/2, 1/2],
// a third of them scaled toward 0 by up to 2^-59: at most 0.602 ulp.
#include "sampling/math/asin.h"

#include <cstdint>
#include <limits>

#include "sampling/math/shared_terms.h"

namespace sampling::math {
namespace {

constexpr int series_terms = 25;

struct asin_series {
    double c[series_terms];  // c[n - 1] = c_n
};

constexpr asin_series make_series() {
    asin_series s{};
    uint64_t binomial = 1;  // binom(2n, n)
    double quarter_power = 1.0;
    for (int n = 1; n <= series_terms; ++n) {
        const uint64_t m = static_cast<uint64_t>(n);
        binomial = binomial * (2 * m) * (2 * m - 1) / (m * m);
        quarter_power *= 0.25;
        s.c[n - 1] = static_cast<double>(binomial) / static_cast<double>(2 * m + 1) * quarter_power;
    }
    return s;
}

constexpr asin_series series_of_asin = make_series();
static_assert(series_of_asin.c[0] == 1.0 / 6.0 && series_of_asin.c[1] == 3.0 / 40.0);

}  // namespace

double asin(double x) {
    if (!(x >= -0.5 && x <= 0.5)) return std::numeric_limits<double>::quiet_NaN();
    const double t = x * x;
    return x + x * t * series::polynomial(series_of_asin.c, t);
}

}  // namespace sampling::math
