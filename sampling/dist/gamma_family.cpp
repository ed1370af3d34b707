// gamma_family.cpp - the gamma, beta, rule of succession, PERT and
// Student's t: distribution functions through the regularized incomplete
// gamma and beta, quantiles through their inverses (math/probability_functions.h).
#include <cmath>
#include <limits>

#include "sampling/dist/family.h"
#include "sampling/draws/elicited.h"
#include "sampling/draws/gamma.h"
#include "sampling/math/probability_functions.h"

namespace {

namespace core = sampling::core;
namespace math = sampling::math;
using sampling::dist::family_ops;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

bool shape_valid(double a) { return std::isfinite(a) && a > 0.0; }
double zero(const sampling_dist &) { return 0.0; }
double plus_infinity(const sampling_dist &) { return infinity; }
double minus_infinity(const sampling_dist &) { return -infinity; }

// ---- Gamma(alpha, 1) --------------------------------------------------------------
bool gamma_valid(const sampling_dist &d) { return shape_valid(d.param[0]); }
double gamma_cdf(const sampling_dist &d, double x) { return math::gamma_p(d.param[0], x); }
double gamma_sf(const sampling_dist &d, double x) { return math::gamma_q(d.param[0], x); }
double gamma_quantile(const sampling_dist &d, double p) {
    return p <= 0.5 ? math::gamma_p_inv(d.param[0], p) : math::gamma_q_inv(d.param[0], 1.0 - p);
}
double gamma_pdf(const sampling_dist &d, double x) { return math::gamma_density(d.param[0], x); }
double gamma_moment(const sampling_dist &d) { return d.param[0]; }

// ---- Beta, the rule of succession and PERT: a beta(a, b) on [low, high] ------------
// The shapes as each family's draw makes them, and its interval.
struct scaled_beta {
    double a, b, low, width;
};

scaled_beta beta_of(const sampling_dist &d) {
    switch (d.family) {
        case SAMPLING_DIST_LAPLACE:
            return {core::laplace_first_shape(d.param[0]), core::laplace_second_shape(d.param[1]), 0.0, 1.0};
        case SAMPLING_DIST_PERT: {
            const core::pert_shapes s = core::pert_setup(d.param[0], d.param[1], d.param[2]);
            return {s.alpha, s.beta, d.param[0], d.param[2] - d.param[0]};
        }
        default:
            return {d.param[0], d.param[1], 0.0, 1.0};
    }
}

bool beta_valid(const sampling_dist &d) {
    if (d.family == SAMPLING_DIST_PERT && !(d.param[0] < d.param[2])) return false;
    const scaled_beta s = beta_of(d);
    return shape_valid(s.a) && shape_valid(s.b) && std::isfinite(s.width);
}
double beta_lower(const sampling_dist &d) { return beta_of(d).low; }
double beta_upper(const sampling_dist &d) { return d.family == SAMPLING_DIST_PERT ? d.param[2] : 1.0; }

// Where x falls in the beta's own variable: y = (x - low) / width, and
// 1 - y from the upper bound, (upper - x) / width, without the rounding of
// y.  Above the middle the functions are taken of 1 - y, mirrored (I_y(a, b)
// = 1 - I_(1-y)(b, a)), so that the upper tail keeps its digits.
struct beta_point {
    double y, one_minus_y;
    bool upper_half;
};

beta_point point_of(const sampling_dist &d, const scaled_beta &s, double x) {
    const double y = std::fmin((x - s.low) / s.width, 1.0);
    const double z = std::fmin((beta_upper(d) - x) / s.width, 1.0);
    return {y, z, y > 0.5};
}

double beta_cdf(const sampling_dist &d, double x) {
    const scaled_beta s = beta_of(d);
    const beta_point at = point_of(d, s, x);
    return at.upper_half ? math::beta_inc_c(s.b, s.a, at.one_minus_y) : math::beta_inc(s.a, s.b, at.y);
}
double beta_sf(const sampling_dist &d, double x) {
    const scaled_beta s = beta_of(d);
    const beta_point at = point_of(d, s, x);
    return at.upper_half ? math::beta_inc(s.b, s.a, at.one_minus_y) : math::beta_inc_c(s.a, s.b, at.y);
}
// PERT maps the beta's quantile as its draw maps the beta's draw.
double beta_quantile(const sampling_dist &d, double p) {
    const scaled_beta s = beta_of(d);
    const double x = p <= 0.5 ? math::beta_inc_inv(s.a, s.b, p, nullptr)
                              : math::beta_inc_c_inv(s.a, s.b, 1.0 - p, nullptr);
    if (d.family != SAMPLING_DIST_PERT) return x;
    return core::pert_from_beta(d.param[0], d.param[1], d.param[2], x);
}
double beta_pdf(const sampling_dist &d, double x) {
    const scaled_beta s = beta_of(d);
    const beta_point at = point_of(d, s, x);
    const double density =
        at.upper_half ? math::beta_density(s.b, s.a, at.one_minus_y) : math::beta_density(s.a, s.b, at.y);
    return density / s.width;
}
// low + width a / (a + b), and width^2 a b / ((a + b)^2 (a + b + 1)).
double beta_mean(const sampling_dist &d) {
    const scaled_beta s = beta_of(d);
    return s.low + s.width * (s.a / (s.a + s.b));
}
double beta_variance(const sampling_dist &d) {
    const scaled_beta s = beta_of(d);
    const double sum = s.a + s.b;
    return s.width * s.width * (s.a / sum) * (s.b / sum) / (sum + 1.0);
}

// ---- Student's t ----------------------------------------------------------------
bool student_t_valid(const sampling_dist &d) { return d.param[0] > 0.0; }  // +inf: the normal
double student_t_cdf(const sampling_dist &d, double x) { return math::student_t_cdf(d.param[0], x); }
double student_t_sf(const sampling_dist &d, double x) { return math::student_t_sf(d.param[0], x); }
double student_t_quantile(const sampling_dist &d, double p) { return math::student_t_quantile(d.param[0], p); }
double student_t_pdf(const sampling_dist &d, double x) { return math::student_t_pdf(d.param[0], x); }
double student_t_mean(const sampling_dist &d) { return d.param[0] > 1.0 ? 0.0 : not_a_number; }
double student_t_variance(const sampling_dist &d) {
    const double dof = d.param[0];
    if (dof == infinity) return 1.0;
    return dof > 2.0 ? dof / (dof - 2.0) : dof > 1.0 ? infinity : not_a_number;
}

}  // namespace

namespace sampling::dist {

constexpr family_ops gamma_ops = {gamma_valid, zero,     plus_infinity, gamma_cdf,   gamma_sf,
                                  gamma_quantile, gamma_pdf, gamma_moment, gamma_moment};
constexpr family_ops beta_ops = {beta_valid,    beta_lower, beta_upper, beta_cdf,     beta_sf,
                                 beta_quantile, beta_pdf,   beta_mean,  beta_variance};
constexpr family_ops laplace_ops = beta_ops;
constexpr family_ops pert_ops = beta_ops;
constexpr family_ops student_t_ops = {student_t_valid,    minus_infinity, plus_infinity,
                                      student_t_cdf,      student_t_sf,   student_t_quantile,
                                      student_t_pdf,      student_t_mean, student_t_variance};

}  // namespace sampling::dist
