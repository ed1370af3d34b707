// The metalog (dist_metalog and its value's operations, sample_metalog)
// and dist_fit_quantiles: a fit worked by hand, fits that go back through
// their points on every kind of bounds, the refusal of points whose fit
// would decrease, the distribution function inverting the quantile, the
// moments against closed forms, draws whose quantiles fall in their
// intervals, the families' fits through as many points as parameters, and
// bad inputs with their documented codes.  The fill against its loop of
// single draws is a row of fill_cases.h.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "sampling/distributions.h"
#include "sampling/sampling.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double pi = 3.141592653589793;

sampling_dist fitted(const std::vector<double> &p, const std::vector<double> &v, double low = -inf,
                     double high = inf) {
    sampling_dist d{};
    const int status = dist_metalog(p.data(), v.data(), static_cast<int>(p.size()), low, high, &d);
    const char *why = dist_metalog_refusal(p.data(), v.data(), static_cast<int>(p.size()), low, high);
    EXPECT_EQ(status, SAMPLING_OK) << (why != nullptr ? why : "");
    return d;
}

// A metalog value of the coefficients a, as a caller may write one.
sampling_dist of_coefficients(const std::vector<double> &a, double low = -inf, double high = inf) {
    sampling_dist d{};
    d.family = SAMPLING_DIST_METALOG;
    d.k = static_cast<int>(a.size());
    for (size_t j = 0; j < a.size(); ++j) d.metalog[j] = a[j];
    d.low = low;
    d.high = high;
    return d;
}

// P10, P50 and P90 of 3, 5 and 12 weeks, three terms M(y) = a1 + a2 L +
// a3 (y - 1/2) L with L = ln(y / (1 - y)):
//     y = 0.1: L = -ln 9, y - 1/2 = -0.4:  a1 - a2 ln 9 + 0.4 a3 ln 9 = 3
//     y = 0.5: L = 0:                      a1                      = 5
//     y = 0.9: L =  ln 9, y - 1/2 =  0.4:  a1 + a2 ln 9 + 0.4 a3 ln 9 = 12
// The third less the first: 2 a2 ln 9 = 9, a2 = 4.5 / ln 9; their sum:
// 10 + 0.8 a3 ln 9 = 15, a3 = 6.25 / ln 9.  |a3| / a2 = 1.39 is below
// Keelin's 1.66711, so M increases.  At y = 1/4 (L = -ln 3 = -ln 9 / 2):
// 5 - 4.5 / 2 + 0.25 * 6.25 / 2 = 3.53125.  Keelin's mean for three terms
// is a1 + a3 / 2; the variance is a 40-digit quadrature of (M - mean)^2.
TEST(Metalog, ThreePointsWorkedByHand) {
    const sampling_dist d = fitted({0.1, 0.5, 0.9}, {3, 5, 12});
    const double ln9 = std::log(9.0);
    ASSERT_EQ(d.family, SAMPLING_DIST_METALOG);
    ASSERT_EQ(d.k, 3);
    EXPECT_NEAR(d.metalog[0], 5.0, 1e-14);
    EXPECT_NEAR(d.metalog[1], 4.5 / ln9, 1e-14);
    EXPECT_NEAR(d.metalog[2], 6.25 / ln9, 1e-14);
    EXPECT_EQ(d.low, -inf);
    EXPECT_EQ(d.high, inf);
    EXPECT_EQ(dist_check(&d), SAMPLING_OK);
    EXPECT_STREQ(dist_family_name(d.family), "metalog");
    EXPECT_NEAR(dist_quantile(&d, 0.1), 3.0, 1e-14);
    EXPECT_NEAR(dist_quantile(&d, 0.5), 5.0, 1e-14);
    EXPECT_NEAR(dist_quantile(&d, 0.9), 12.0, 1e-14);
    EXPECT_NEAR(dist_quantile(&d, 0.25), 3.53125, 1e-14);
    EXPECT_EQ(dist_quantile(&d, 0.0), -inf);
    EXPECT_EQ(dist_quantile(&d, 1.0), inf);
    EXPECT_NEAR(dist_mean(&d), 5.0 + 3.125 / ln9, 1e-14);
    EXPECT_NEAR(dist_variance(&d), 16.691725752597151271, 1e-13);
}

// Each kind of bounds goes back through its points, has its bounds as the
// support's ends, and puts no quantile outside them.
struct bounded_case {
    const char *name;
    std::vector<double> p, v;
    double low, high;
};

const std::vector<bounded_case> bounded_cases = {
    {"unbounded, 5 terms", {0.05, 0.25, 0.5, 0.75, 0.95}, {-4, -1, 0, 2, 7}, -inf, inf},
    {"below, 3 terms", {0.1, 0.5, 0.9}, {3, 5, 12}, 0.0, inf},
    {"below, 2 terms", {0.25, 0.75}, {1e-3, 4e-3}, 0.0, inf},
    {"above, 4 terms", {0.1, 0.3, 0.7, 0.9}, {-30, -12, -8, -5}, -inf, -2.0},
    {"both, 3 terms", {0.1, 0.5, 0.9}, {3, 5, 12}, 2.0, 30.0},
    {"both, 6 terms", {0.02, 0.1, 0.3, 0.6, 0.9, 0.99}, {0.01, 0.05, 0.2, 0.45, 0.8, 0.97}, 0.0, 1.0},
    {"both, 16 terms",
     {0.03, 0.09, 0.15, 0.21, 0.27, 0.33, 0.39, 0.45, 0.51, 0.57, 0.63, 0.69, 0.75, 0.81, 0.87, 0.93},
     {0.03, 0.09, 0.15, 0.21, 0.27, 0.33, 0.39, 0.45, 0.51, 0.57, 0.63, 0.69, 0.75, 0.81, 0.87, 0.93},
     0.0,
     1.0},
};

TEST(Metalog, FitsGoThroughTheirPoints) {
    for (const bounded_case &c : bounded_cases) {
        SCOPED_TRACE(c.name);
        const sampling_dist d = fitted(c.p, c.v, c.low, c.high);
        EXPECT_EQ(d.k, static_cast<int>(c.p.size()));
        for (size_t i = 0; i < c.p.size(); ++i)
            EXPECT_NEAR(dist_quantile(&d, c.p[i]), c.v[i], 1e-13 * std::fmax(1.0, std::fabs(c.v[i])));
        EXPECT_EQ(dist_quantile(&d, 0.0), c.low);
        EXPECT_EQ(dist_quantile(&d, 1.0), c.high);
        for (double p : {1e-12, 1e-6, 0.5, 1 - 1e-6, 1 - 1e-12}) {
            const double x = dist_quantile(&d, p);
            EXPECT_TRUE(x >= c.low && x <= c.high) << p;
        }
        EXPECT_EQ(dist_cdf(&d, c.low), 0.0);
        EXPECT_EQ(dist_sf(&d, c.high), 0.0);
        // Unbounded, M grows as a multiple of L: at +-1e300 the tail's
        // probability is below the least subnormal, exactly 0.
        if (std::isinf(c.low) && std::isinf(c.high)) {
            EXPECT_EQ(dist_cdf(&d, -1e300), 0.0);
            EXPECT_EQ(dist_sf(&d, -1e300), 1.0);
            EXPECT_EQ(dist_sf(&d, 1e300), 0.0);
            EXPECT_EQ(dist_cdf(&d, 1e300), 1.0);
        }
    }
}

// The distribution function inverts the quantile: cdf(quantile(p)) = p
// within 1e-12 over a grid out to 1e-12 from either end, and relatively
// in the tail each is accurate in (the cdf below, the sf above); the
// density is the derivative of the cdf.
TEST(Metalog, DistributionFunctionInvertsTheQuantile) {
    std::vector<double> grid;
    for (int e = 1; e <= 12; ++e)
        for (int m = 1; m < 10; ++m) {
            grid.push_back(m * std::pow(10.0, -e));
            grid.push_back(1.0 - m * std::pow(10.0, -e));
        }
    for (const bounded_case &c : bounded_cases) {
        SCOPED_TRACE(c.name);
        const sampling_dist d = fitted(c.p, c.v, c.low, c.high);
        for (double p : grid) {
            const double x = dist_quantile(&d, p);
            if (x == c.low || x == c.high) continue;  // the quantile rounded to an end
            const double cdf = dist_cdf(&d, x), sf = dist_sf(&d, x);
            EXPECT_NEAR(cdf, p, 1e-12) << p;
            EXPECT_NEAR(cdf + sf, 1.0, 1e-15) << p;
            // Relatively where x is not near a bound, whose rounding x keeps.
            if (p < 0.5 && std::isinf(c.low)) {
                EXPECT_NEAR(cdf / p, 1.0, 1e-11) << p;
            } else if (p > 0.5 && std::isinf(c.high)) {
                EXPECT_NEAR(sf / (1.0 - p), 1.0, 1e-11) << p;
            }
        }
        for (double p : {0.01, 0.2, 0.5, 0.8, 0.99}) {
            const double x = dist_quantile(&d, p), h = 1e-5 * std::fmax(1e-3, std::fabs(x));
            const double slope = (dist_cdf(&d, x + h) - dist_cdf(&d, x - h)) / (2 * h);
            EXPECT_NEAR(dist_pdf(&d, x) / slope, 1.0, 1e-6) << p;
        }
    }
}

// The moments against closed forms: two terms unbounded are the logistic
// (mean a1, variance pi^2 a2^2 / 3), bounded below the log-logistic
// (low + e^a1 B(1 + b, 1 - b) for b = a2 < 1, the variance for b < 1/2),
// on both sides with a = (0, 1) the uniform; past a heavy tail's limit the
// moment is infinite, -inf for a mean bounded above.
TEST(Metalog, MomentsAgainstClosedForms) {
    const sampling_dist logistic = of_coefficients({1.5, 2.0});
    EXPECT_NEAR(dist_mean(&logistic), 1.5, 1e-14);
    EXPECT_NEAR(dist_variance(&logistic) / (pi * pi * 4.0 / 3.0), 1.0, 1e-14);
    for (double b : {0.1, 0.3, 0.45, 0.6, 0.9}) {
        SCOPED_TRACE(b);
        const sampling_dist d = of_coefficients({0.5, b}, 1.0, inf);
        const double scale = std::exp(0.5), m1 = pi * b / std::sin(pi * b);
        EXPECT_NEAR(dist_mean(&d) / (1.0 + scale * m1), 1.0, 1e-14);
        if (b < 0.5) {
            const double m2 = 2 * pi * b / std::sin(2 * pi * b);
            EXPECT_NEAR(dist_variance(&d) / (scale * scale * (m2 - m1 * m1)), 1.0, 1e-13);
        } else {
            EXPECT_EQ(dist_variance(&d), inf);
        }
        const sampling_dist mirrored = of_coefficients({-0.5, b}, -inf, -1.0);  // -X
        EXPECT_NEAR(dist_mean(&mirrored) / -(1.0 + scale * m1), 1.0, 1e-14);
    }
    for (double b : {1.0, 1.5}) {
        const sampling_dist below = of_coefficients({0.5, b}, 0.0, inf);
        const sampling_dist above = of_coefficients({0.5, b}, -inf, 0.0);
        EXPECT_EQ(dist_mean(&below), inf);
        EXPECT_EQ(dist_mean(&above), -inf);
        EXPECT_EQ(dist_variance(&below), inf);
    }
    const sampling_dist uniform = of_coefficients({0.0, 1.0}, 2.0, 5.0);
    EXPECT_NEAR(dist_mean(&uniform), 3.5, 1e-14);
    EXPECT_NEAR(dist_variance(&uniform), 0.75, 1e-14);
    EXPECT_NEAR(dist_pdf(&uniform, 4.0), 1.0 / 3.0, 1e-14);
    EXPECT_NEAR(dist_cdf(&uniform, 4.0), 2.0 / 3.0, 1e-15);
}

// Points whose exact fit decreases somewhere are refused, d untouched:
// three terms with a3 / a2 just past Keelin's 1.66711 (just below is
// accepted), and four points whose middle gap is eight times the outer
// ones (a density with a hole), whose four-term fit turns back in both
// tails (a2 < 0).
TEST(Metalog, RefusesDecreasingFits) {
    const auto three_terms = [](double ratio) {
        const double ln9 = std::log(9.0);
        return std::vector<double>{ln9 * (0.4 * ratio - 1.0), 0.0, ln9 * (0.4 * ratio + 1.0)};
    };
    const std::vector<double> p3 = {0.1, 0.5, 0.9};
    const sampling_dist edge = fitted(p3, three_terms(1.66));
    EXPECT_NEAR(edge.metalog[2] / edge.metalog[1], 1.66, 1e-13);
    const std::vector<std::pair<std::vector<double>, std::vector<double>>> refused = {
        {p3, three_terms(1.68)},
        {p3, three_terms(2.2)},
        {{0.1, 0.4, 0.6, 0.9}, {0.0, 1.0, 9.0, 10.0}},
    };
    for (const auto &points : refused) {
        const int k = static_cast<int>(points.first.size());
        sampling_dist d = of_coefficients({7, 7});
        EXPECT_EQ(dist_metalog(points.first.data(), points.second.data(), k, -inf, inf, &d),
                  SAMPLING_ERROR_RANGE);
        EXPECT_EQ(d.metalog[0], 7.0);
        const char *why = dist_metalog_refusal(points.first.data(), points.second.data(), k, -inf, inf);
        ASSERT_NE(why, nullptr);
        EXPECT_NE(std::string(why).find("decreases"), std::string::npos) << why;
    }
}

// Draws: the quantile at one unit uniform, one step; 10^5 draws' empirical
// quantiles inside their 99.9% intervals.
TEST(Metalog, DrawsFollowTheQuantiles) {
    for (const bounded_case &c : bounded_cases) {
        SCOPED_TRACE(c.name);
        const sampling_dist d = fitted(c.p, c.v, c.low, c.high);
        uint64_t s = 12345, u = 12345;
        EXPECT_EQ(sample_metalog(d.metalog, d.k, d.low, d.high, &s),
                  dist_quantile(&d, sample_unit_uniform(&u)));
        EXPECT_EQ(s, u);
        uint64_t t = 12345;
        EXPECT_EQ(dist_sample(&d, &t), sample_metalog(d.metalog, d.k, d.low, d.high, &(u = 12345)));
        EXPECT_EQ(t, s);
        const int n = 100000;
        std::vector<double> draws(n);
        uint64_t seed = 2024;
        sample_fill_metalog(d.metalog, d.k, d.low, d.high, draws.data(), n, 0, &seed);
        for (double p : {0.01, 0.1, 0.3, 0.5, 0.7, 0.9, 0.99}) {
            double low = nan, high = nan;
            ASSERT_EQ(array_quantile_interval(draws.data(), n, p, 0.999, &low, &high, nullptr), SAMPLING_OK);
            const double q = dist_quantile(&d, p);
            EXPECT_LE(low, q) << p;
            EXPECT_GE(high, q) << p;
        }
    }
}

// The families' fits through as many points as parameters: each member's
// own quantiles give it back, with a worst miss near rounding.
struct family_fit_case {
    sampling_dist truth;
    std::vector<double> p;
    double parameter_tolerance;
};

TEST(FitQuantiles, ExactForAsManyPointsAsParameters) {
    const std::vector<family_fit_case> cases = {
        {dist_normal(3, 2), {0.1, 0.9}, 1e-13},
        {dist_normal(-1e6, 1e-3), {0.3, 0.4}, 1e-9},  // values 1.2e-10 apart: sigma to about that
        {dist_lognormal(1, 0.5), {0.1, 0.9}, 1e-13},
        {dist_lognormal(-3, 2), {0.02, 0.5}, 1e-13},
        {dist_gamma(2.5), {0.3}, 1e-13},
        {dist_gamma(0.05), {0.5}, 1e-13},
        {dist_gamma(1e4), {0.9}, 1e-13},
        {dist_weibull(1.7, 4), {0.2, 0.8}, 1e-13},
        {dist_weibull(0.5, 1e-3), {0.05, 0.6}, 1e-13},
        {dist_pert(2, 5, 11), {0.1, 0.5, 0.9}, 1e-12},
        {dist_pert(0, 0.5, 10), {0.1, 0.5, 0.9}, 1e-12},
        {dist_triangular(2, 5, 11), {0.1, 0.5, 0.9}, 1e-13},
        {dist_triangular(2, 10, 11), {0.2, 0.4, 0.95}, 1e-13},
    };
    for (const family_fit_case &c : cases) {
        const std::string name = dist_family_name(c.truth.family);
        SCOPED_TRACE(name + " " + std::to_string(c.truth.param[0]));
        std::vector<double> v;
        for (double p : c.p) v.push_back(dist_quantile(&c.truth, p));
        sampling_dist d{};
        double worst = -1.0;
        ASSERT_EQ(dist_fit_quantiles(c.truth.family, c.p.data(), v.data(), static_cast<int>(c.p.size()), &d,
                                     &worst),
                  SAMPLING_OK);
        EXPECT_EQ(d.family, c.truth.family);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(d.param[j], c.truth.param[j],
                        c.parameter_tolerance * std::fmax(1.0, std::fabs(c.truth.param[j])))
                << j;
        double scale = 0.0;
        for (double x : v) scale = std::fmax(scale, std::fabs(x));
        EXPECT_LE(worst, 1e-12 * scale);
    }
}

// Beyond as many points as parameters the fit is the least-squares member:
// on a member's own quantiles that member, and on points no member goes
// through a worst miss that says so.
TEST(FitQuantiles, LeastSquaresBeyondThePoints) {
    const std::vector<double> p = {0.05, 0.25, 0.5, 0.75, 0.95};
    for (const sampling_dist &truth : {dist_normal(3, 2), dist_weibull(1.7, 4), dist_pert(2, 5, 11)}) {
        std::vector<double> v;
        for (double q : p) v.push_back(dist_quantile(&truth, q));
        sampling_dist d{};
        double worst = -1.0;
        ASSERT_EQ(dist_fit_quantiles(truth.family, p.data(), v.data(), 5, &d, &worst), SAMPLING_OK);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(d.param[j], truth.param[j], 1e-8 * std::fmax(1.0, truth.param[j]));
        EXPECT_LE(worst, 1e-12);
    }
    // The least-squares normal of (z_i, v_i) is the regression line of v on
    // the normal scores: sigma = cov(z, v) / var(z), mean = mean(v) - sigma
    // mean(z).
    const std::vector<double> v = {1, 2, 4, 5, 9};
    double zm = 0, vm = 0, zz = 0, zv = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        zm += sampling_normal_quantile(p[i]) / 5;
        vm += v[i] / 5;
    }
    for (size_t i = 0; i < p.size(); ++i) {
        const double z = sampling_normal_quantile(p[i]) - zm;
        zz += z * z;
        zv += z * (v[i] - vm);
    }
    sampling_dist d{};
    double worst = -1.0;
    ASSERT_EQ(dist_fit_quantiles(SAMPLING_DIST_NORMAL, p.data(), v.data(), 5, &d, &worst), SAMPLING_OK);
    EXPECT_NEAR(d.param[1], zv / zz, 1e-10);
    EXPECT_NEAR(d.param[0], vm - zv / zz * zm, 1e-10);
    EXPECT_GT(worst, 0.5);
    // A triangular's three quantiles are at most so skewed: the nearest one
    // misses (0, 1, 100) at P10, P50, P90 by much.
    const std::vector<double> p3 = {0.1, 0.5, 0.9}, skewed = {0, 1, 100};
    ASSERT_EQ(dist_fit_quantiles(SAMPLING_DIST_TRIANGULAR, p3.data(), skewed.data(), 3, &d, &worst),
              SAMPLING_OK);
    EXPECT_GT(worst, 1.0);
    EXPECT_EQ(dist_check(&d), SAMPLING_OK);
}

// ---- Bad inputs ---------------------------------------------------------------------
// dist_metalog's refusals, a row each, with d left as it was.
struct metalog_row {
    const char *what;
    std::vector<double> p, v;
    int k;
    double low, high;
    int status;
    bool null_p = false, null_v = false, null_d = false;
};

TEST(Metalog, BadPointsAndBounds) {
    const std::vector<double> p = {0.1, 0.5, 0.9}, v = {3, 5, 12};
    const std::vector<metalog_row> rows = {
        {"null probabilities", p, v, 3, -inf, inf, SAMPLING_ERROR_NULL, true},
        {"null values", p, v, 3, -inf, inf, SAMPLING_ERROR_NULL, false, true},
        {"null d", p, v, 3, -inf, inf, SAMPLING_ERROR_NULL, false, false, true},
        {"k = 1", p, v, 1, -inf, inf, SAMPLING_ERROR_COUNT},
        {"k = 17", std::vector<double>(17, 0.5), std::vector<double>(17, 1.0), 17, -inf, inf,
         SAMPLING_ERROR_COUNT},
        {"k = -3", p, v, -3, -inf, inf, SAMPLING_ERROR_COUNT},
        {"p = 0", {0, 0.5, 0.9}, v, 3, -inf, inf, SAMPLING_ERROR_RANGE},
        {"p = 1", {0.1, 0.5, 1}, v, 3, -inf, inf, SAMPLING_ERROR_RANGE},
        {"p NaN", {0.1, nan, 0.9}, v, 3, -inf, inf, SAMPLING_ERROR_RANGE},
        {"p repeated", {0.1, 0.1, 0.9}, v, 3, -inf, inf, SAMPLING_ERROR_RANGE},
        {"p decreasing", {0.5, 0.1, 0.9}, v, 3, -inf, inf, SAMPLING_ERROR_RANGE},
        {"v repeated", p, {3, 3, 12}, 3, -inf, inf, SAMPLING_ERROR_RANGE},
        {"v infinite", p, {3, 5, inf}, 3, -inf, inf, SAMPLING_ERROR_RANGE},
        {"v NaN", p, {nan, 5, 12}, 3, -inf, inf, SAMPLING_ERROR_RANGE},
        {"v at low", p, v, 3, 3.0, inf, SAMPLING_ERROR_RANGE},
        {"v above high", p, v, 3, -inf, 11.0, SAMPLING_ERROR_RANGE},
        {"low = high", p, v, 3, 20.0, 20.0, SAMPLING_ERROR_RANGE},
        {"low > high", p, v, 3, 20.0, 0.0, SAMPLING_ERROR_RANGE},
        {"low NaN", p, v, 3, nan, inf, SAMPLING_ERROR_RANGE},
        {"high NaN", p, v, 3, 0.0, nan, SAMPLING_ERROR_RANGE},
        {"low +inf", p, v, 3, inf, inf, SAMPLING_ERROR_RANGE},
        {"high -inf", p, v, 3, -inf, -inf, SAMPLING_ERROR_RANGE},
        {"width overflows", p, v, 3, -1e308, 1e308, SAMPLING_ERROR_RANGE},
    };
    for (const metalog_row &r : rows) {
        SCOPED_TRACE(r.what);
        sampling_dist d = of_coefficients({7, 7});
        unsigned char before[sizeof d];
        std::memcpy(before, &d, sizeof d);
        const double *pp = r.null_p ? nullptr : r.p.data(), *vv = r.null_v ? nullptr : r.v.data();
        EXPECT_EQ(dist_metalog(pp, vv, r.k, r.low, r.high, r.null_d ? nullptr : &d), r.status);
        EXPECT_EQ(std::memcmp(before, &d, sizeof d), 0);
        if (!r.null_d) {
            EXPECT_NE(dist_metalog_refusal(pp, vv, r.k, r.low, r.high), nullptr);
        }
    }
    EXPECT_EQ(dist_metalog_refusal(p.data(), v.data(), 3, -inf, inf), nullptr);
}

// Coefficients outside the domain: dist_check's SAMPLING_ERROR_RANGE, NaN
// from every operation, and draws that are NaN and take no step (a fill
// of NaN that leaves the state).
TEST(Metalog, BadCoefficients) {
    const std::vector<sampling_dist> bad = {
        of_coefficients({1}),
        [] {
            sampling_dist d = of_coefficients(std::vector<double>(16, 0.1));
            d.k = 17;
            return d;
        }(),
        of_coefficients({1, nan}),
        of_coefficients({inf, 1}),
        of_coefficients({0, 1}, 1.0, 1.0),
        of_coefficients({0, 1}, nan, inf),
        of_coefficients({0, 1}, -1e308, 1e308),
    };
    for (const sampling_dist &d : bad) {
        SCOPED_TRACE(d.k);
        EXPECT_EQ(dist_check(&d), SAMPLING_ERROR_RANGE);
        EXPECT_TRUE(std::isnan(dist_quantile(&d, 0.5)));
        EXPECT_TRUE(std::isnan(dist_cdf(&d, 0.5)));
        EXPECT_TRUE(std::isnan(dist_mean(&d)));
        uint64_t s = 99;
        EXPECT_TRUE(std::isnan(sample_metalog(d.metalog, d.k, d.low, d.high, &s)));
        EXPECT_TRUE(std::isnan(dist_sample(&d, &s)));
        std::vector<double> out(5000, 0.0);
        sample_fill_metalog(d.metalog, d.k, d.low, d.high, out.data(), 5000, 4, &s);
        for (double x : out) ASSERT_TRUE(std::isnan(x));
        EXPECT_EQ(s, 99u);
    }
    uint64_t s = 99;
    EXPECT_TRUE(std::isnan(sample_metalog(nullptr, 2, -inf, inf, &s)));
    const double a[2] = {0, 1};
    EXPECT_TRUE(std::isnan(sample_metalog(a, 2, -inf, inf, nullptr)));
    double untouched = 5.0;
    sample_fill_metalog(a, 2, -inf, inf, &untouched, 0, 1, &s);
    sample_fill_metalog(a, 2, -inf, inf, &untouched, -3, 1, &s);
    sample_fill_metalog(a, 2, -inf, inf, nullptr, 10, 1, &s);
    EXPECT_EQ(untouched, 5.0);
    EXPECT_EQ(s, 99u);
}

// dist_fit_quantiles' refusals, d and *worst_error left as they were.
struct fit_row {
    const char *what;
    int family;
    std::vector<double> p, v;
    int k;
    int status;
    bool null_p = false, null_v = false, null_d = false;
};

TEST(FitQuantiles, BadInputs) {
    const std::vector<double> p = {0.1, 0.5, 0.9}, v = {3, 5, 12};
    const std::vector<fit_row> rows = {
        {"null probabilities", SAMPLING_DIST_NORMAL, p, v, 3, SAMPLING_ERROR_NULL, true},
        {"null values", SAMPLING_DIST_NORMAL, p, v, 3, SAMPLING_ERROR_NULL, false, true},
        {"null d", SAMPLING_DIST_NORMAL, p, v, 3, SAMPLING_ERROR_NULL, false, false, true},
        {"the metalog", SAMPLING_DIST_METALOG, p, v, 3, SAMPLING_ERROR_RANGE},
        {"beta", SAMPLING_DIST_BETA, p, v, 3, SAMPLING_ERROR_RANGE},
        {"no family", -1, p, v, 3, SAMPLING_ERROR_RANGE},
        {"past the families", SAMPLING_DIST_FAMILIES, p, v, 3, SAMPLING_ERROR_RANGE},
        {"normal of 1", SAMPLING_DIST_NORMAL, p, v, 1, SAMPLING_ERROR_COUNT},
        {"PERT of 2", SAMPLING_DIST_PERT, p, v, 2, SAMPLING_ERROR_COUNT},
        {"gamma of 0", SAMPLING_DIST_GAMMA, p, v, 0, SAMPLING_ERROR_COUNT},
        {"triangular of -1", SAMPLING_DIST_TRIANGULAR, p, v, -1, SAMPLING_ERROR_COUNT},
        {"p = 0", SAMPLING_DIST_NORMAL, {0, 0.5, 0.9}, v, 3, SAMPLING_ERROR_RANGE},
        {"p decreasing", SAMPLING_DIST_WEIBULL, {0.5, 0.1, 0.9}, v, 3, SAMPLING_ERROR_RANGE},
        {"v repeated", SAMPLING_DIST_PERT, p, {3, 5, 5}, 3, SAMPLING_ERROR_RANGE},
        {"v NaN", SAMPLING_DIST_TRIANGULAR, p, {3, nan, 12}, 3, SAMPLING_ERROR_RANGE},
        {"lognormal at 0", SAMPLING_DIST_LOGNORMAL, p, {0, 5, 12}, 3, SAMPLING_ERROR_RANGE},
        {"gamma below 0", SAMPLING_DIST_GAMMA, p, {-1, 5, 12}, 3, SAMPLING_ERROR_RANGE},
        {"Weibull below 0", SAMPLING_DIST_WEIBULL, p, {-3, -2, 12}, 3, SAMPLING_ERROR_RANGE},
    };
    for (const fit_row &r : rows) {
        SCOPED_TRACE(r.what);
        sampling_dist d = of_coefficients({7, 7});
        double worst = 42.0;
        const double *pp = r.null_p ? nullptr : r.p.data(), *vv = r.null_v ? nullptr : r.v.data();
        EXPECT_EQ(dist_fit_quantiles(r.family, pp, vv, r.k, r.null_d ? nullptr : &d, &worst), r.status);
        EXPECT_EQ(d.family, SAMPLING_DIST_METALOG);
        EXPECT_EQ(d.metalog[0], 7.0);
        EXPECT_EQ(worst, 42.0);
    }
    sampling_dist d{};
    EXPECT_EQ(dist_fit_quantiles(SAMPLING_DIST_NORMAL, p.data(), v.data(), 3, &d, nullptr), SAMPLING_OK);
}

}  // namespace
