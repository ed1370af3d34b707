// continuous.cpp - the families whose draw has a closed-form inverse: the
// uniforms, the normal family (normal, lognormal and the two from a 90%
// interval), triangular, exponential and Weibull.  Their quantile is that
// inverse; their distribution functions are closed forms or the normal's.
#include <cmath>
#include <limits>

#include "sampling/dist/family.h"
#include "sampling/draws/elicited.h"
#include "sampling/draws/location_scale.h"
#include "sampling/math/draw_math.h"
#include "sampling/math/probability_functions.h"
#include "sampling/summaries.h"

namespace {

namespace core = sampling::core;
namespace math = sampling::math;
using sampling::dist::family_ops;

constexpr double infinity = std::numeric_limits<double>::infinity();

bool finite(double x) { return std::isfinite(x); }
double plus_infinity(const sampling_dist &) { return infinity; }
double zero(const sampling_dist &) { return 0.0; }

// ---- The uniforms: [start, end] ------------------------------------------------
// The unit uniform is uniform(0, 1); its draws are on (0, 1].
double start_of(const sampling_dist &d) { return d.family == SAMPLING_DIST_UNIT_UNIFORM ? 0.0 : d.param[0]; }
double end_of(const sampling_dist &d) { return d.family == SAMPLING_DIST_UNIT_UNIFORM ? 1.0 : d.param[1]; }

bool uniform_valid(const sampling_dist &d) {
    const double a = start_of(d), b = end_of(d);
    return finite(a) && finite(b) && a < b && finite(b - a);
}
double uniform_cdf(const sampling_dist &d, double x) { return (x - start_of(d)) / (end_of(d) - start_of(d)); }
double uniform_sf(const sampling_dist &d, double x) { return (end_of(d) - x) / (end_of(d) - start_of(d)); }
// The draw's formula, u (end - start) + start, held within the bounds.
double uniform_quantile(const sampling_dist &d, double p) {
    return std::fmin(core::uniform_at(p, start_of(d), end_of(d)), end_of(d));
}
double uniform_pdf(const sampling_dist &d, double) { return 1.0 / (end_of(d) - start_of(d)); }
double uniform_mean(const sampling_dist &d) { return start_of(d) * 0.5 + end_of(d) * 0.5; }
double uniform_variance(const sampling_dist &d) {
    const double w = end_of(d) - start_of(d);
    return w * w / 12.0;
}

// ---- The normal family ----------------------------------------------------------
// Each is a location and scale (mean, sigma) of the normal, of x itself or
// (lognormal, to) of log x, as its draw takes them.
struct location_scale {
    double mean, sigma;
};

location_scale normal_parameters(const sampling_dist &d) {
    switch (d.family) {
        case SAMPLING_DIST_UNIT_NORMAL:
            return {0.0, 1.0};
        case SAMPLING_DIST_NORMAL_FROM_90_CI:
            return {core::ci90_mean(d.param[0], d.param[1]), core::ci90_sigma(d.param[0], d.param[1])};
        case SAMPLING_DIST_TO: {
            const double log_low = math::draw_log(d.param[0]), log_high = math::draw_log(d.param[1]);
            return {core::ci90_mean(log_low, log_high), core::ci90_sigma(log_low, log_high)};
        }
        default:  // normal, lognormal
            return {d.param[0], d.param[1]};
    }
}

bool of_log(const sampling_dist &d) { return d.family == SAMPLING_DIST_LOGNORMAL || d.family == SAMPLING_DIST_TO; }

bool normal_valid(const sampling_dist &d) {
    if (d.family == SAMPLING_DIST_NORMAL_FROM_90_CI || d.family == SAMPLING_DIST_TO) {
        const double low = d.param[0], high = d.param[1];
        if (!(finite(low) && finite(high) && low < high)) return false;
        if (d.family == SAMPLING_DIST_TO && !(low > 0.0)) return false;
    }
    const location_scale n = normal_parameters(d);
    return finite(n.mean) && finite(n.sigma) && n.sigma > 0.0;
}

double normal_lower(const sampling_dist &d) { return of_log(d) ? 0.0 : -infinity; }

// The standard score of x: of log x for the lognormals.
double standard_score(const sampling_dist &d, double x) {
    const location_scale n = normal_parameters(d);
    return ((of_log(d) ? math::draw_log(x) : x) - n.mean) / n.sigma;
}

double normal_cdf(const sampling_dist &d, double x) { return math::normal_cdf(standard_score(d, x)); }
double normal_sf(const sampling_dist &d, double x) { return math::normal_sf(standard_score(d, x)); }

// The draw's formula from the standard normal quantile: z sigma + mean, and
// its exp for the lognormals.
double normal_quantile(const sampling_dist &d, double p) {
    const location_scale n = normal_parameters(d);
    const double y = core::scale_shift(sampling_normal_quantile(p), n.sigma, n.mean);
    return of_log(d) ? math::draw_exp(y) : y;
}

double normal_pdf(const sampling_dist &d, double x) {
    const location_scale n = normal_parameters(d);
    const double density = math::normal_pdf(standard_score(d, x)) / n.sigma;
    return of_log(d) ? (x > 0.0 ? density / x : 0.0) : density;
}

double normal_mean(const sampling_dist &d) {
    const location_scale n = normal_parameters(d);
    return of_log(d) ? math::draw_exp(n.mean + n.sigma * n.sigma * 0.5) : n.mean;
}

// Lognormal: (e^(s^2) - 1) e^(2 m + s^2).
double normal_variance(const sampling_dist &d) {
    const location_scale n = normal_parameters(d);
    const double s2 = n.sigma * n.sigma;
    return of_log(d) ? math::expm1(s2) * math::draw_exp(2.0 * n.mean + s2) : s2;
}

// ---- Triangular: [low, high] with its mode ----------------------------------------
bool triangular_valid(const sampling_dist &d) {
    return !core::mode_is_outside(d.param[0], d.param[1], d.param[2]) && d.param[0] < d.param[2];
}
double first_param(const sampling_dist &d) { return d.param[0]; }
double third_param(const sampling_dist &d) { return d.param[2]; }

// Left of the mode the cdf is (x - low)^2 / ((high - low) (mode - low)),
// right of it the sf (high - x)^2 / ((high - low) (high - mode)), each as a
// product of shares so that nothing overflows.  Their complements are
// written as sums of terms that are not negative, so that neither cancels
// near a bound at the mode: with w = high - low,
//   1 - (high - x)^2 / (w (high - mode))
//     = (mode - low) / w + (x - mode) / w * (2 high - mode - x) / (high - mode),
// and the same mirrored for the left side.  Each complement is taken where
// its side is above 1/2 (below, 1 - side loses no digits).
double triangle_left(const sampling_dist &d, double x) {
    const double low = d.param[0], mode = d.param[1], high = d.param[2];
    return (x - low) / (high - low) * ((x - low) / (mode - low));
}
double triangle_right(const sampling_dist &d, double x) {
    const double low = d.param[0], mode = d.param[1], high = d.param[2];
    return (high - x) / (high - low) * ((high - x) / (high - mode));
}
double triangle_left_complement(const sampling_dist &d, double x) {
    const double low = d.param[0], mode = d.param[1], high = d.param[2], w = high - low;
    return (high - mode) / w + (mode - x) / w * ((x + mode - 2.0 * low) / (mode - low));
}
double triangle_right_complement(const sampling_dist &d, double x) {
    const double low = d.param[0], mode = d.param[1], high = d.param[2], w = high - low;
    return (mode - low) / w + (x - mode) / w * ((2.0 * high - mode - x) / (high - mode));
}
// A side's complement is 1 - side where the side is at most 1/2 (no digits
// lost, and monotone as the side is), the sum form above it.
double triangular_cdf(const sampling_dist &d, double x) {
    if (x < d.param[1]) return triangle_left(d, x);
    const double right = triangle_right(d, x);
    return right <= 0.5 ? 1.0 - right : std::fmin(triangle_right_complement(d, x), 1.0);
}
double triangular_sf(const sampling_dist &d, double x) {
    if (x >= d.param[1]) return triangle_right(d, x);
    const double left = triangle_left(d, x);
    return left <= 0.5 ? 1.0 - left : std::fmin(triangle_left_complement(d, x), 1.0);
}
// The draw's inverse left of the mode.  Right of it the draw's
// high - w sqrt((1 - p) right) loses p's digits to the rounding of 1 - p
// where p is small (a mode at low), so it is written as the distance from
// the mode, w sqrt(right) (p - left) / (sqrt(right) + sqrt(1 - p)), the
// same value without the cancellation.
double triangular_quantile(const sampling_dist &d, double p) {
    const core::triangle t = core::triangular_setup(d.param[0], d.param[1], d.param[2]);
    if (p < t.left) return core::triangular_at(t, p);
    const double root = std::sqrt(t.right);
    const double x = d.param[1] + t.width * root * ((p - t.left) / (root + std::sqrt(1.0 - p)));
    return std::fmax(std::fmin(x, t.high), t.low);
}
double triangular_pdf(const sampling_dist &d, double x) {
    const double low = d.param[0], mode = d.param[1], high = d.param[2];
    if (x < mode) return 2.0 * ((x - low) / (high - low)) / (mode - low);
    if (x > mode) return 2.0 * ((high - x) / (high - low)) / (high - mode);
    return 2.0 / (high - low);
}
double triangular_mean(const sampling_dist &d) { return (d.param[0] + d.param[1] + d.param[2]) / 3.0; }
double triangular_variance(const sampling_dist &d) {
    const double a = d.param[0], c = d.param[1], b = d.param[2];
    return (a * a + b * b + c * c - a * b - a * c - b * c) / 18.0;
}

// ---- Exponential and Weibull: [0, +inf) ------------------------------------------
// Both from the unit exponential e = rate x (exponential) or (x / scale)^shape
// (Weibull): cdf -expm1(-e), sf exp(-e).
bool exponential_valid(const sampling_dist &d) { return finite(d.param[0]) && !core::exponential_is_bad(d.param[0]); }
bool weibull_valid(const sampling_dist &d) {
    return finite(d.param[0]) && !core::weibull_is_bad(d.param[0], d.param[1]);
}
double unit_exponential_of(const sampling_dist &d, double x) {
    if (d.family == SAMPLING_DIST_EXPONENTIAL) return x * d.param[0];
    return math::draw_pow(x / d.param[1], d.param[0]);
}
double exponential_cdf(const sampling_dist &d, double x) { return -math::expm1(-unit_exponential_of(d, x)); }
double exponential_sf(const sampling_dist &d, double x) { return math::draw_exp(-unit_exponential_of(d, x)); }
// The draws' inverses of the unit exponential -ln(1 - p).
double exponential_quantile(const sampling_dist &d, double p) { return -math::log1p(-p) / d.param[0]; }
double weibull_quantile(const sampling_dist &d, double p) {
    return d.param[1] * math::draw_pow(-math::log1p(-p), 1.0 / d.param[0]);
}
double exponential_pdf(const sampling_dist &d, double x) { return d.param[0] * math::draw_exp(-d.param[0] * x); }
// k / s (x / s)^(k - 1) e^-(x / s)^k; at 0: k / s for k = 1, 0 above, +inf below.
double weibull_pdf(const sampling_dist &d, double x) {
    const double shape = d.param[0], scale = d.param[1], y = x / scale;
    if (y == 0.0) return shape == 1.0 ? 1.0 / scale : shape > 1.0 ? 0.0 : infinity;
    return shape / scale * math::draw_pow(y, shape - 1.0) * math::draw_exp(-math::draw_pow(y, shape));
}
double exponential_mean(const sampling_dist &d) { return 1.0 / d.param[0]; }
double exponential_variance(const sampling_dist &d) { return 1.0 / (d.param[0] * d.param[0]); }
// scale Gamma(1 + 1/k), and scale^2 (Gamma(1 + 2/k) - Gamma(1 + 1/k)^2).
double weibull_mean(const sampling_dist &d) {
    return d.param[1] * math::draw_exp(math::lgamma(1.0 + 1.0 / d.param[0]));
}
double weibull_variance(const sampling_dist &d) {
    const double g1 = math::draw_exp(math::lgamma(1.0 + 1.0 / d.param[0]));
    const double g2 = math::draw_exp(math::lgamma(1.0 + 2.0 / d.param[0]));
    return d.param[1] * d.param[1] * (g2 - g1 * g1);
}

}  // namespace

namespace sampling::dist {

constexpr family_ops unit_uniform_ops = {uniform_valid, zero,         [](const sampling_dist &) { return 1.0; },
                                     uniform_cdf,   uniform_sf,   uniform_quantile,
                                     uniform_pdf,   uniform_mean, uniform_variance};
constexpr family_ops uniform_ops = {uniform_valid, start_of,     end_of,          uniform_cdf, uniform_sf,
                                uniform_quantile, uniform_pdf, uniform_mean, uniform_variance};
constexpr family_ops unit_normal_ops = {normal_valid, normal_lower, plus_infinity, normal_cdf,     normal_sf,
                                    normal_quantile, normal_pdf, normal_mean,  normal_variance};
constexpr family_ops normal_ops = unit_normal_ops;
constexpr family_ops lognormal_ops = unit_normal_ops;
constexpr family_ops normal_from_90_ci_ops = unit_normal_ops;
constexpr family_ops to_ops = unit_normal_ops;
constexpr family_ops triangular_ops = {triangular_valid, first_param,   third_param,
                                   triangular_cdf,   triangular_sf, triangular_quantile,
                                   triangular_pdf,   triangular_mean, triangular_variance};
constexpr family_ops exponential_ops = {exponential_valid,    zero,          plus_infinity,
                                    exponential_cdf,      exponential_sf, exponential_quantile,
                                    exponential_pdf,      exponential_mean, exponential_variance};
constexpr family_ops weibull_ops = {weibull_valid,    zero,          plus_infinity, exponential_cdf, exponential_sf,
                                weibull_quantile, weibull_pdf,   weibull_mean,  weibull_variance};

}  // namespace sampling::dist
