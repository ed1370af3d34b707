// fit.cpp - dist_fit_quantiles: the member of a family whose quantiles
// come nearest a few points, by Levenberg-Marquardt steps in the family's
// unconstrained parameters.
//
// Each family has a row: how its parameters are made from a vector theta
// that may take any value (logs of what must be positive, the mode as a
// logit of its share of the support), and a start.  The start goes through
// two of the points where the family's quantile is a line in its
// parameters (the normal, lognormal and Weibull); elsewhere it is a guess
// the steps improve on.  The steps then minimise the sum of squared misses
// dist_quantile(d, p_i) - v_i, which with as many points as parameters is
// 0 wherever a member goes through them.  Everything runs in a fixed order
// with fixed counts, so a fit is the same bits on every IEEE-754 machine.
#include <cmath>

#include "sampling/dist/fitting.h"
#include "sampling/distributions.h"
#include "sampling/math/draw_math.h"
#include "sampling/status.h"
#include "sampling/summaries.h"

namespace {

namespace math = sampling::math;

constexpr int most_parameters = 3;

struct points {
    const double *p, *v;
    int k;
};

// ---- The families' rows ------------------------------------------------------------
struct line {
    double intercept, slope;
};

// The line through the first and the last point in a family's coordinates
// (x(p_i), y(v_i)).
line through_ends(const points &s, double (*x)(double), double (*y)(double)) {
    const double x_first = x(s.p[0]), y_first = y(s.v[0]);
    const double slope = (y(s.v[s.k - 1]) - y_first) / (x(s.p[s.k - 1]) - x_first);
    return {y_first - slope * x_first, slope};
}

double itself(double v) { return v; }
double log_of(double v) { return math::draw_log(v); }
double normal_score(double p) { return sampling_normal_quantile(p); }
// ln(-ln(1 - p)), the log of the Weibull's quantile at shape and scale 1.
double log_unit_exponential(double p) {
    const sampling_dist e = dist_exponential(1.0);
    return math::draw_log(dist_quantile(&e, p));
}
double logistic(double t) { return 1.0 / (1.0 + math::draw_exp(-t)); }

// The normal: v = mean + sigma z, theta (mean, ln sigma); the lognormal the
// same in ln v.
template <double (*Y)(double)>
void normal_start(const points &s, double *theta) {
    const line l = through_ends(s, normal_score, Y);
    theta[0] = l.intercept;
    theta[1] = math::draw_log(l.slope);
}
sampling_dist normal_value(const points &, const double *theta) {
    return dist_normal(theta[0], math::draw_exp(theta[1]));
}
sampling_dist lognormal_value(const points &, const double *theta) {
    return dist_lognormal(theta[0], math::draw_exp(theta[1]));
}

// Weibull: ln v = ln scale + ln(-ln(1 - p)) / shape, theta (ln shape,
// ln scale).
void weibull_start(const points &s, double *theta) {
    const line l = through_ends(s, log_unit_exponential, log_of);
    theta[0] = -math::draw_log(l.slope);
    theta[1] = l.intercept;
}
sampling_dist weibull_value(const points &, const double *theta) {
    return dist_weibull(math::draw_exp(theta[0]), math::draw_exp(theta[1]));
}

// Gamma(alpha, 1): theta ln alpha, from the middle point (p, v): for v >= 1
// the normal approximation v = alpha + z sqrt(alpha), below 1 the small
// shape's P(alpha, v) ~ v^alpha, alpha = ln p / ln v.
void gamma_start(const points &s, double *theta) {
    const double p = s.p[s.k / 2], v = s.v[s.k / 2], z = normal_score(p);
    theta[0] = v < 1.0 ? math::draw_log(math::draw_log(p) / math::draw_log(v))
                       : 2.0 * math::draw_log((std::sqrt(z * z + 4.0 * v) - z) * 0.5);
}
sampling_dist gamma_value(const points &, const double *theta) {
    return dist_gamma(math::draw_exp(theta[0]));
}

// PERT and triangular: low and high as the logs of their distances below
// the first value and above the last, the mode as the logit of its share
// of high - low.  The start puts the ends half the values' spread beyond
// them and the mode at the middle point's value.
struct three_points {
    double low, mode, high;
};
three_points ends_and_mode(const points &s, const double *theta) {
    const double low = s.v[0] - math::draw_exp(theta[0]), high = s.v[s.k - 1] + math::draw_exp(theta[1]);
    return {low, low + (high - low) * logistic(theta[2]), high};
}
void three_point_start(const points &s, double *theta) {
    const double spread = s.v[s.k - 1] - s.v[0];
    const double low = s.v[0] - spread * 0.5, high = s.v[s.k - 1] + spread * 0.5;
    const double share = (s.v[s.k / 2] - low) / (high - low);
    theta[0] = theta[1] = math::draw_log(spread * 0.5);
    theta[2] = math::draw_log(share / (1.0 - share));
}
sampling_dist pert_value(const points &s, const double *theta) {
    const three_points t = ends_and_mode(s, theta);
    return dist_pert(t.low, t.mode, t.high);
}
sampling_dist triangular_value(const points &s, const double *theta) {
    const three_points t = ends_and_mode(s, theta);
    return dist_triangular(t.low, t.mode, t.high);
}

struct family_fit {
    int family;
    int parameters;
    bool positive;  // the values must be above 0
    void (*start)(const points &, double *theta);
    sampling_dist (*value)(const points &, const double *theta);
};

constexpr family_fit fits[] = {
    {SAMPLING_DIST_NORMAL, 2, false, normal_start<itself>, normal_value},
    {SAMPLING_DIST_LOGNORMAL, 2, true, normal_start<log_of>, lognormal_value},
    {SAMPLING_DIST_GAMMA, 1, true, gamma_start, gamma_value},
    {SAMPLING_DIST_WEIBULL, 2, true, weibull_start, weibull_value},
    {SAMPLING_DIST_PERT, 3, false, three_point_start, pert_value},
    {SAMPLING_DIST_TRIANGULAR, 3, false, three_point_start, triangular_value},
};

const family_fit *fit_of(int family) {
    for (const family_fit &f : fits)
        if (f.family == family) return &f;
    return nullptr;
}

// ---- The steps ---------------------------------------------------------------------
// The sum of the squared misses of theta's value, in the points' order (NaN
// for a value outside the domain).
double misses(const family_fit &f, const points &s, const double *theta) {
    const sampling_dist d = f.value(s, theta);
    double sum = 0.0;
    for (int i = 0; i < s.k; ++i) {
        const double r = dist_quantile(&d, s.p[i]) - s.v[i];
        sum += r * r;
    }
    return sum;
}

// J^T J and J^T r at theta, J the misses' Jacobian by central differences
// with steps of 1e-6 max(1, |theta_j|), added up in the points' order.
void normal_equations(const family_fit &f, const points &s, const double *theta, double *jtj, double *jtr) {
    const int m = f.parameters;
    const sampling_dist d = f.value(s, theta);
    sampling_dist up[most_parameters], down[most_parameters];
    double h[most_parameters];
    for (int j = 0; j < m; ++j) {
        double moved[most_parameters];
        for (int i = 0; i < m; ++i) moved[i] = theta[i];
        h[j] = 1e-6 * std::fmax(1.0, std::fabs(theta[j]));
        moved[j] = theta[j] + h[j];
        up[j] = f.value(s, moved);
        moved[j] = theta[j] - h[j];
        down[j] = f.value(s, moved);
    }
    for (int j = 0; j < m * m; ++j) jtj[j] = 0.0;
    for (int j = 0; j < m; ++j) jtr[j] = 0.0;
    for (int i = 0; i < s.k; ++i) {
        const double r = dist_quantile(&d, s.p[i]) - s.v[i];
        double row[most_parameters];
        for (int j = 0; j < m; ++j)
            row[j] = (dist_quantile(&up[j], s.p[i]) - dist_quantile(&down[j], s.p[i])) / (2.0 * h[j]);
        for (int a = 0; a < m; ++a) {
            for (int b = 0; b < m; ++b) jtj[a * m + b] += row[a] * row[b];
            jtr[a] += row[a] * r;
        }
    }
}

// One damped step: theta + delta with (J^T J + lambda diag(J^T J)) delta =
// -J^T r, into next, and whether it lowers *sum (then set to its sum).
bool damped_step(const family_fit &f, const points &s, const double *theta, const double *jtj,
                 const double *jtr, double lambda, double *next, double *sum) {
    const int m = f.parameters;
    double a[most_parameters * most_parameters], b[most_parameters], delta[most_parameters];
    for (int i = 0; i < m * m; ++i) a[i] = jtj[i];
    for (int j = 0; j < m; ++j) {
        a[j * m + j] += lambda * jtj[j * m + j];
        b[j] = -jtr[j];
    }
    if (!sampling::dist::solve_linear(a, b, m, delta)) return false;
    for (int j = 0; j < m; ++j) next[j] = theta[j] + delta[j];
    const double tried = misses(f, s, next);
    if (!(tried < *sum)) return false;
    *sum = tried;
    return true;
}

// Levenberg-Marquardt from theta: lambda starts at 1e-3, is raised tenfold
// (at most 12 times) until a step lowers the sum and lowered tenfold after
// each step that does.  At most 200 steps; done when the sum is 0, no step
// lowers it, or a step moves no parameter by more than 1e-13 max(1,
// |theta_j|).
constexpr int most_steps = 200, most_raises = 12;

void least_squares(const family_fit &f, const points &s, double *theta) {
    const int m = f.parameters;
    double sum = misses(f, s, theta), lambda = 1e-3;
    for (int step = 0; step < most_steps && sum > 0.0; ++step) {
        double jtj[most_parameters * most_parameters], jtr[most_parameters], next[most_parameters];
        normal_equations(f, s, theta, jtj, jtr);
        int raise = 0;
        while (!damped_step(f, s, theta, jtj, jtr, lambda, next, &sum)) {
            if (++raise > most_raises) return;
            lambda *= 10.0;
        }
        lambda *= 0.1;
        bool moved = false;
        for (int j = 0; j < m; ++j) {
            moved = moved || std::fabs(next[j] - theta[j]) > 1e-13 * std::fmax(1.0, std::fabs(theta[j]));
            theta[j] = next[j];
        }
        if (!moved) return;
    }
}

// The worst |dist_quantile(d, p_i) - v_i|; NaN if any is.
double worst_miss(const sampling_dist &d, const points &s) {
    double worst = 0.0;
    for (int i = 0; i < s.k; ++i) {
        const double miss = std::fabs(dist_quantile(&d, s.p[i]) - s.v[i]);
        if (std::isnan(miss)) return miss;
        worst = std::fmax(worst, miss);
    }
    return worst;
}

}  // namespace

extern "C" int dist_fit_quantiles(int family, const double *probabilities, const double *values, int k,
                                  sampling_dist *d, double *worst_error) {
    if (probabilities == nullptr || values == nullptr || d == nullptr) return SAMPLING_ERROR_NULL;
    const family_fit *f = fit_of(family);
    if (f == nullptr) return SAMPLING_ERROR_RANGE;
    if (k < f->parameters) return SAMPLING_ERROR_COUNT;
    const bool usable = sampling::dist::points_are_quantiles(probabilities, values, k);
    if (!usable || (f->positive && !(values[0] > 0.0))) return SAMPLING_ERROR_RANGE;
    const points s{probabilities, values, k};
    double theta[most_parameters];
    f->start(s, theta);
    least_squares(*f, s, theta);
    const sampling_dist fitted = f->value(s, theta);
    const double worst = worst_miss(fitted, s);
    if (dist_check(&fitted) != SAMPLING_OK || !std::isfinite(worst)) return SAMPLING_ERROR_RANGE;
    *d = fitted;
    if (worst_error != nullptr) *worst_error = worst;
    return SAMPLING_OK;
}
