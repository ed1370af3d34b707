// metalog.cpp - the metalog family (Keelin 2016, "The Metalog
// Distributions"): a quantile function M(y) that is a series in y - 1/2 and
// L = ln(y / (1 - y)), fitted exactly through k points; unbounded, bounded
// on one side (x = low + e^M, x = high - e^-M) or on both (x = low +
// (high - low) / (1 + e^-M)).
//
// Everything here takes a probability as its logit t = L: the terms and
// their slopes dM/dt (which stay bounded in the tails where dM/dy does
// not), the distribution function's iteration, the feasibility grid and
// the moments' quadrature.  A probability is carried as y, 1 - y and t,
// each computed without the cancellation of the others, so both tails keep
// their relative accuracy.
#include <cmath>
#include <cstdint>
#include <limits>

#include "sampling/dist/family.h"
#include "sampling/dist/fitting.h"
#include "sampling/distributions.h"
#include "sampling/draws/units.h"
#include "sampling/fills.h"
#include "sampling/math/draw_math.h"
#include "sampling/status.h"

namespace {

namespace math = sampling::math;
using sampling::dist::family_ops;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr int fewest_terms = 2, most_terms = SAMPLING_METALOG_TERMS;

// ---- Probabilities and the terms ----------------------------------------------------
struct probability {
    double y, complement, logit;  // y, 1 - y and t = ln(y / (1 - y))
};

probability at_probability(double p) { return {p, 1.0 - p, math::draw_log(p / (1.0 - p))}; }

// The logistic of t: with e = e^-|t|, the smaller of y and 1 - y is
// e / (1 + e) and the larger 1 / (1 + e).
probability at_logit(double t) {
    const double e = math::draw_exp(-std::fabs(t));
    const double small = e / (1.0 + e), large = 1.0 / (1.0 + e);
    return t <= 0.0 ? probability{small, large, t} : probability{large, small, t};
}

// Term j (from 0) is c^power, times L where it has the logit, c = y - 1/2:
// 1, L, c L, c, c^2, c^2 L, c^3, c^3 L, ... (Keelin's order).
struct term_shape {
    int power;
    bool logit;
};
term_shape shape_of(int j) { return {j / 2, j < 4 ? j == 1 || j == 2 : j % 2 == 1}; }

// The terms j < k at u, and (slope not null) their slopes d/dt: with
// dc/dt = y (1 - y) and dL/dt = 1, c^p has p c^(p-1) y (1 - y) and c^p L
// has that times L, plus c^p.  The one home of the series: the fit's
// matrix, the quantile and the slopes all come from here.
void terms(const probability &u, int k, double *value, double *slope) {
    const double c = u.y <= 0.5 ? u.y - 0.5 : 0.5 - u.complement;
    const double w = u.y * u.complement;
    double power[most_terms / 2 + 1];
    power[0] = 1.0;
    for (int p = 1; p <= (k - 1) / 2; ++p) power[p] = power[p - 1] * c;
    for (int j = 0; j < k; ++j) {
        const term_shape s = shape_of(j);
        const double cp = power[s.power];
        value[j] = s.logit ? cp * u.logit : cp;
        if (slope == nullptr) continue;
        const double dcp = s.power == 0 ? 0.0 : s.power * power[s.power - 1] * w;
        slope[j] = s.logit ? dcp * u.logit + cp : dcp;
    }
}

struct value_slope {
    double value, slope;
};

// M and dM/dt at u, each a sum in the terms' order.
value_slope series(const double *a, int k, const probability &u, bool with_slope = true) {
    double value[most_terms], slope[most_terms];
    terms(u, k, value, with_slope ? slope : nullptr);
    value_slope r{0.0, 0.0};
    for (int j = 0; j < k; ++j) {
        r.value += a[j] * value[j];
        if (with_slope) r.slope += a[j] * slope[j];
    }
    return r;
}

// dM/dt in the limit y -> 0 (c = -1/2) or y -> 1 (c = 1/2): the terms with
// L tend to their c^p, the others' slopes to 0.  Where it is positive M
// grows in that tail as that multiple of t.
double tail_slope(const double *a, int k, double c) {
    double s = 0.0;
    for (int j = 0; j < k; ++j) {
        const term_shape shape = shape_of(j);
        if (!shape.logit) continue;
        double cp = 1.0;
        for (int p = 0; p < shape.power; ++p) cp *= c;
        s += a[j] * cp;
    }
    return s;
}

// ---- The bounds: x from M and back -----------------------------------------------
bool finite(double x) { return std::isfinite(x); }

bool bounds_valid(double low, double high) {
    return low < high && (!finite(low) || !finite(high) || finite(high - low));
}

// Which ends of the support are finite.
enum class bounded { neither, below, above, both };

bounded bounds_of(const sampling_dist &d) {
    if (finite(d.low)) return finite(d.high) ? bounded::both : bounded::below;
    return finite(d.high) ? bounded::above : bounded::neither;
}

double x_of(const sampling_dist &d, double m) {
    switch (bounds_of(d)) {
        case bounded::both: {
            const probability s = at_logit(m);
            return m <= 0.0 ? d.low + (d.high - d.low) * s.y : d.high - (d.high - d.low) * s.complement;
        }
        case bounded::below:
            return d.low + math::draw_exp(m);
        case bounded::above:
            return d.high - math::draw_exp(-m);
        default:
            return m;
    }
}

double m_of(const sampling_dist &d, double x) {
    switch (bounds_of(d)) {
        case bounded::both:
            return math::draw_log((x - d.low) / (d.high - x));
        case bounded::below:
            return math::draw_log(x - d.low);
        case bounded::above:
            return -math::draw_log(d.high - x);
        default:
            return x;
    }
}

// dx/dM at M.
double x_slope(const sampling_dist &d, double m) {
    switch (bounds_of(d)) {
        case bounded::both: {
            const probability s = at_logit(m);
            return (d.high - d.low) * (s.y * s.complement);
        }
        case bounded::below:
            return math::draw_exp(m);
        case bounded::above:
            return math::draw_exp(-m);
        default:
            return 1.0;
    }
}

// ---- The distribution function: M(t) = z solved for t -------------------------------
// e^-745 rounds to the least subnormal: beyond |t| = 745 the smaller of y
// and 1 - y is 0.
constexpr double logit_end = 745.0;
constexpr int most_steps = 100;

// The t in [-745, 745] where M(t) = z: Newton's steps from t = 0, each kept
// inside the bracket the steps so far have found (M increases) and else
// replaced by its midpoint, until a step moves t by at most 1e-15 of
// max(1, |t|), or after 100 steps.  Where z is beyond M at an end the
// midpoints approach that end, within 1e-12 in 50 steps; z = -+inf gives
// the end at once.
double logit_at(const sampling_dist &d, double z) {
    if (std::isinf(z)) return std::copysign(logit_end, z);
    double lo = -logit_end, hi = logit_end;
    double t = 0.0;
    for (int step = 0; step < most_steps; ++step) {
        const value_slope m = series(d.metalog, d.k, at_logit(t));
        const double f = m.value - z;
        if (f == 0.0) return t;
        (f < 0.0 ? lo : hi) = t;
        double next = t - f / m.slope;
        if (!(next > lo && next < hi)) next = lo + (hi - lo) * 0.5;
        if (std::fabs(next - t) <= 1e-15 * std::fmax(1.0, std::fabs(t))) return next;
        t = next;
    }
    return t;
}

// The probability of x, lower end <= x < upper end: y and 1 - y at the t
// of its transform z, one of them 0 where z is beyond M at an end (below the
// least subnormal there; a finite lower end itself has z = -inf).
probability probability_of(const sampling_dist &d, double x) {
    const double z = m_of(d, x), t = logit_at(d, z);
    if (std::fabs(t) > logit_end - 1.0) {
        const double end = std::copysign(logit_end, t);
        const double m = series(d.metalog, d.k, at_logit(end), false).value;
        if (t < 0.0 ? !(z > m) : !(z < m)) return at_logit(std::copysign(infinity, t));
    }
    return at_logit(t);
}

// ---- The family's operations ---------------------------------------------------------
bool metalog_valid(const sampling_dist &d) {
    if (d.k < fewest_terms || d.k > most_terms) return false;
    for (int j = 0; j < d.k; ++j)
        if (!finite(d.metalog[j])) return false;
    return bounds_valid(d.low, d.high);
}
double metalog_lower(const sampling_dist &d) { return d.low; }
double metalog_upper(const sampling_dist &d) { return d.high; }
double metalog_cdf(const sampling_dist &d, double x) { return probability_of(d, x).y; }
double metalog_sf(const sampling_dist &d, double x) { return probability_of(d, x).complement; }
double metalog_quantile(const sampling_dist &d, double p) {
    return x_of(d, series(d.metalog, d.k, at_probability(p), false).value);
}
// 1 / (dx/dy) = y (1 - y) / (dM/dt dx/dM) at the probability of x; at an
// end of the support its limit as far as t = -+745.
double metalog_pdf(const sampling_dist &d, double x) {
    const probability u = at_logit(logit_at(d, m_of(d, x)));
    const value_slope m = series(d.metalog, d.k, u);
    return u.y * u.complement / (m.slope * x_slope(d, m.value));
}

// The power of a one-sided bound's heavy tail: bounded below only, x - low
// = e^M grows as (1 - y)^-A with A the tail slope at y -> 1; bounded above
// only, high - x as y^-A with A the slope at y -> 0.  The moments of order
// r exist for r A < 1.  0 for the unbounded metalog (logistic tails, every
// moment) and the bounded one.
double heavy_tail(const sampling_dist &d) {
    const bounded b = bounds_of(d);
    if (b == bounded::both || b == bounded::neither) return 0.0;
    return tail_slope(d.metalog, d.k, b == bounded::below ? 0.5 : -0.5);
}

// The integral of g(x(y)) over y in (0, 1) as the integral over t of
// g(x(y(t))) y (1 - y), by the trapezoid rule with step 1/4 in t, summed
// from -T up to T.  The integrand is analytic in the strip |Im t| < pi
// (the logistic's poles), where the rule's error falls as e^(-2 pi^2 / step)
// = e^-79; it decays in both tails as e^(-decay |t|) (decay 1 but for a
// heavy tail, 1 - order A, order 1 for x and 2 for its square), so T =
// min(745, 48 / decay) leaves out about e^-48 of it.  Nodes whose x or its
// square overflows are left out too: only a heavy tail near the limit of
// its moment reaches them (x near 1e308 and y (1 - y) near 1e-300), and
// what they would add is what the reach leaves out there.
constexpr double quadrature_step = 0.25, quadrature_reach = 48.0;

template <typename G>
double integral(const sampling_dist &d, int order, G g) {
    const double reach = std::fmin(logit_end, quadrature_reach / (1.0 - order * heavy_tail(d)));
    const int nodes = static_cast<int>(reach / quadrature_step);
    double sum = 0.0;
    for (int j = -nodes; j <= nodes; ++j) {
        const probability q = at_logit(j * quadrature_step);
        const double value = g(x_of(d, series(d.metalog, d.k, q, false).value));
        if (finite(value)) sum += q.y * q.complement * value;
    }
    return sum * quadrature_step;
}

// +-inf past the heavy tail's limit (+inf for a metalog bounded below).
double metalog_mean(const sampling_dist &d) {
    if (heavy_tail(d) >= 1.0) return finite(d.low) ? infinity : -infinity;
    return integral(d, 1, [](double x) { return x; });
}
double metalog_variance(const sampling_dist &d) {
    if (heavy_tail(d) >= 0.5) return infinity;
    const double mean = metalog_mean(d);
    return integral(d, 2, [mean](double x) { return (x - mean) * (x - mean); });
}

// ---- The fit -------------------------------------------------------------------------
// Why a set of points has no metalog, and what dist_metalog returns then.
enum refusal { fits, null_pointer, bad_count, bad_bounds, bad_points, outside_bounds, singular, decreasing };

struct refusal_text {
    int status;
    const char *reason;
};
constexpr refusal_text refusals[] = {
    {SAMPLING_OK, nullptr},
    {SAMPLING_ERROR_NULL, "probabilities, values or d is null"},
    {SAMPLING_ERROR_COUNT, "k is outside 2 .. 16"},
    {SAMPLING_ERROR_RANGE, "the bounds are not low < high with high - low finite"},
    {SAMPLING_ERROR_RANGE,
     "the probabilities and values are not finite and strictly increasing, the probabilities inside (0, 1)"},
    {SAMPLING_ERROR_RANGE, "a value is not strictly inside (low, high)"},
    {SAMPLING_ERROR_RANGE, "the points' system of equations is singular"},
    {SAMPLING_ERROR_RANGE, "the fitted quantile function decreases somewhere (a density below zero)"},
};

// Whether M increases on all of (0, 1): dM/dt > 0 in the limits y -> 0
// and y -> 1 (tail_slope), at 10^4 probabilities (i + 1/2) / 10^4, and at
// every 1/8 of t from +-8 to +-745, the tails the even grid leaves (it
// ends at |t| = 9.9).
constexpr int even_points = 10000;
constexpr double tail_from = 8.0, tail_step = 0.125;

bool increasing(const double *a, int k) {
    if (!(tail_slope(a, k, -0.5) > 0.0 && tail_slope(a, k, 0.5) > 0.0)) return false;
    for (int i = 0; i < even_points; ++i)
        if (!(series(a, k, at_probability((i + 0.5) / even_points)).slope > 0.0)) return false;
    for (double t = tail_from; t <= logit_end; t += tail_step)
        if (!(series(a, k, at_logit(-t)).slope > 0.0 && series(a, k, at_logit(t)).slope > 0.0)) return false;
    return true;
}

// The metalog through the k points: z_i = the bounds' transform of v_i,
// and the coefficients the solution of Y a = z, Y[i][j] term j at p_i.
refusal fit(const double *probabilities, const double *values, int k, double low, double high,
            sampling_dist *out) {
    if (probabilities == nullptr || values == nullptr) return null_pointer;
    if (k < fewest_terms || k > most_terms) return bad_count;
    if (!bounds_valid(low, high)) return bad_bounds;
    if (!sampling::dist::points_are_quantiles(probabilities, values, k)) return bad_points;
    if (!(values[0] > low && values[k - 1] < high)) return outside_bounds;
    sampling_dist d{};
    d.family = SAMPLING_DIST_METALOG;
    d.k = k;
    d.low = low;
    d.high = high;
    double y[most_terms * most_terms], z[most_terms];
    for (int i = 0; i < k; ++i) {
        terms(at_probability(probabilities[i]), k, y + i * k, nullptr);
        z[i] = m_of(d, values[i]);
    }
    if (!sampling::dist::solve_linear(y, z, k, d.metalog)) return singular;
    if (!increasing(d.metalog, k)) return decreasing;
    *out = d;
    return fits;
}

// The value of coefficients a[0 .. k-1] and bounds, and whether it is
// inside the domain.
bool metalog_value(const double *a, int k, double low, double high, sampling_dist *d) {
    if (a == nullptr || k < fewest_terms || k > most_terms) return false;
    *d = sampling_dist{};
    d->family = SAMPLING_DIST_METALOG;
    d->k = k;
    for (int j = 0; j < k; ++j) d->metalog[j] = a[j];
    d->low = low;
    d->high = high;
    return metalog_valid(*d);
}

}  // namespace

namespace sampling::dist {

constexpr family_ops metalog_ops = {metalog_valid, metalog_lower, metalog_upper,
                                    metalog_cdf,   metalog_sf,    metalog_quantile,
                                    metalog_pdf,   metalog_mean,  metalog_variance};

}  // namespace sampling::dist

extern "C" {

int dist_metalog(const double *probabilities, const double *values, int k, double low, double high,
                 sampling_dist *d) {
    if (d == nullptr) return SAMPLING_ERROR_NULL;
    sampling_dist fitted;
    const int status = refusals[fit(probabilities, values, k, low, high, &fitted)].status;
    if (status == SAMPLING_OK) *d = fitted;
    return status;
}

const char *dist_metalog_refusal(const double *probabilities, const double *values, int k, double low,
                                 double high) {
    sampling_dist fitted;
    return refusals[fit(probabilities, values, k, low, high, &fitted)].reason;
}

double sample_metalog(const double *a, int k, double low, double high, uint64_t *seed) {
    sampling_dist d;
    if (seed == nullptr || !metalog_value(a, k, low, high, &d)) return not_a_number;
    return dist_quantile(&d, sampling::core::unit_uniform(seed));
}

// The unit uniform fill, then the quantile of each value: the loop of
// sample_metalog on any number of threads.
void sample_fill_metalog(const double *a, int k, double low, double high, double *out, int n, int threads,
                         uint64_t *seed) {
    if (n < 1 || out == nullptr) return;
    sampling_dist d;
    if (seed == nullptr || !metalog_value(a, k, low, high, &d)) {
        for (int i = 0; i < n; ++i) out[i] = not_a_number;
        return;
    }
    sample_fill_unit_uniform(out, n, threads, seed);
    dist_quantile_fill(&d, out, out, n, threads);
}

}  // extern "C"
