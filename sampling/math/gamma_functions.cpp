// gamma_functions.cpp - the log-gamma and the regularized incomplete gamma
// functions with their inverses, the gamma density and the Poisson mass.
//
// Every operation is one IEEE-754 binary64 operation in the order written
// (the build forbids fused multiply-adds and reassociation), and the only
// transcendental functions are draw_math.h's log and exp, so the results are
// the same bits on every IEEE-754 machine.
#include <cmath>
#include <limits>

#include "sampling/math/double_double.h"
#include "sampling/math/draw_math.h"
#include "sampling/math/series.h"
#include "sampling/math/special.h"

namespace sampling::math {
namespace {

using detail::dd;
namespace ddm = sampling::detail;
using series::polynomial;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

constexpr double half_log_2pi = 0.91893853320467274178;  // log(2 pi) / 2

// ---- lgamma ----------------------------------------------------------------
// Near 1 and 2, lgamma(2 + t) = (1 - gamma) t + sum (-1)^n (zeta(n) - 1) t^n / n
// for |t| <= 1/2 (28 terms: the next is below 2^-61), and lgamma(1 + t) =
// lgamma(2 + t) - log1p(t): t = x - 1 or x - 2 is exact, so the zeros at 1
// and 2 come out with a small relative error.  Below 1/2: lgamma(x) =
// lgamma(1 + x) - log x; from 2.5 to 10 the recurrence down to [1.5, 2.5);
// from 10 up Stirling's series with eight terms.
constexpr double lgamma2_series[28] = {
    0.42278433509846713,     0.3224670334241132,      -0.0673523010531981,    0.020580808427784546,
    -0.007385551028673986,   0.0028905103307415234,   -0.001192753911703261,  0.0005096695247430425,
    -0.00022315475845357939, 9.945751278180853e-05,   -4.492623673813314e-05, 2.050721277567069e-05,
    -9.439488275268397e-06,  4.374866789907488e-06,   -2.039215753801366e-06, 9.55141213040742e-07,
    -4.492469198764566e-07,  2.1207184805554665e-07,  -1.0043224823968099e-07, 4.7698101693639804e-08,
    -2.2711094608943164e-08, 1.0838659214896955e-08,  -5.183475041970047e-09, 2.4836745438024785e-09,
    -1.1921401405860912e-09, 5.731367241678862e-10,   -2.7595228851242334e-10, 1.330476437424449e-10};
// B_2n / (2n (2n - 1)), n = 1..8.
constexpr double stirling_series[8] = {0.083333333333333333,  -0.0027777777777777778,
                                       0.00079365079365079365, -0.00059523809523809524,
                                       0.00084175084175084175, -0.0019175269175269175,
                                       0.0064102564102564103,  -0.029550653594771242};
constexpr double stirling_from = 10.0;

// lgamma(2 + t) for |t| <= 1/2.
double lgamma2(double t) { return t * polynomial(lgamma2_series, t); }

// lgamma(x) - ((x - 1/2) log x - x + log(2 pi) / 2), for x >= 10.
double stirling_correction(double x) {
    const double r = 1.0 / x;
    return r * polynomial(stirling_series, r * r);
}

}  // namespace

double lgamma(double x) {
    if (!(x > 0.0)) return x == 0.0 ? inf : nan;  // NaN too
    if (x == inf) return x;
    if (x < 0.5) return (lgamma2(x) - log1p(x)) - draw_log(x);
    if (x < 1.5) {
        const double t = x - 1.0;
        return lgamma2(t) - log1p(t);
    }
    if (x < 2.5) return lgamma2(x - 2.0);
    if (x < stirling_from) {
        double y = x - 1.0, product = y;
        while (y >= 2.5) {
            y -= 1.0;
            product *= y;
        }
        return lgamma2(y - 2.0) + draw_log(product);
    }
    return ((x - 0.5) * (draw_log(x) - 1.0) + (half_log_2pi - 0.5)) + stirling_correction(x);
}

}  // namespace sampling::math
