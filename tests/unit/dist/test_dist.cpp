// The distributions as values (distributions.h), tabled over every family of
// the registry: their draws and fills are the samplers' bits, their
// quantiles invert their distribution functions (the smallest value of the
// support for the counts), their distribution functions, densities and
// moments agree with one another and with closed forms, parameters outside
// a domain give SAMPLING_ERROR_RANGE and NaN everywhere, and the array forms
// are the scalar operations' bits on any thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "dist_makers.h"
#include "family_registry.h"
#include "fill_cases.h"
#include "sampling/sampling.h"
#include "stream.h"

namespace {

using sampling::detail::families;
using sampling::detail::family;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using sampling::detail::dist_makers;

// A family of the registry at parameters in its array form.
struct param_set {
    const char *name;
    std::vector<double> params;  // discrete: k, the values, the weights

    const family &entry() const { return sampling::detail::family_named(name); }
    int number() const { return static_cast<int>(&entry() - families().data()); }
    sampling_dist dist() const { return dist_makers[number()](params.data()); }
    std::string label() const {
        std::string s = name;
        for (double p : params) s.append(" ").append(std::to_string(p));
        return s;
    }
};

// Parameters inside the domain, with the support's ends and the moments'
// closed forms (NaN where undefined).  The edges: shapes below 1 (a density
// infinite at an end), tiny and huge scales, modes at a bound, the counts'
// and Bernoulli's degenerate ends, zero weights and repeated values.
struct dist_case {
    param_set set;
    double lower, upper;
    double mean, variance;
};

const std::vector<dist_case> &good_cases() {
    static const std::vector<dist_case> cases = {
        {{"unit_uniform", {}}, 0, 1, 0.5, 1.0 / 12},
        {{"uniform", {-3, 11}}, -3, 11, 4, 196.0 / 12},
        {{"uniform", {1, 1 + 0x1p-50}}, 1, 1 + 0x1p-50, 1 + 0x1p-51, 0x1p-100 / 12},
        {{"uniform", {-1e307, 1e307}}, -1e307, 1e307, 0, inf},
        {{"unit_normal", {}}, -inf, inf, 0, 1},
        {{"normal", {1, 4}}, -inf, inf, 1, 16},
        {{"normal", {1e6, 1e-3}}, -inf, inf, 1e6, 1e-6},
        {{"lognormal", {0.5, 1.5}}, 0, inf, 5.0784190371800811145, 218.90159234702732583},
        {{"lognormal", {0, 0.01}}, 0, inf, 1.0000500012500208336, 0.00010001500116672916925},
        {{"normal_from_90_ci", {-2, 9}}, -inf, inf, 3.5, 11.180748161412895109},
        {{"to", {10, 10000}}, 0, inf, 2867.1122473109242856, 667518354.26684571789},
        {{"gamma", {2.5}}, 0, inf, 2.5, 2.5},
        {{"gamma", {0.5}}, 0, inf, 0.5, 0.5},
        {{"gamma", {1e-3}}, 0, inf, 1e-3, 1e-3},
        {{"gamma", {1e6}}, 0, inf, 1e6, 1e6},
        {{"beta", {2.5, 7.5}}, 0, 1, 0.25, 0.017045454545454545455},
        {{"beta", {0.5, 0.5}}, 0, 1, 0.5, 0.125},
        {{"beta", {300, 500}}, 0, 1, 0.375, 0.00029260299625468164794},
        {{"beta", {1, 1}}, 0, 1, 0.5, 1.0 / 12},
        {{"laplace", {7, 3}}, 0, 1, 2.0 / 3, 0.017094017094017094017},
        {{"laplace", {-0.5, 2}}, 0, 1, 1.0 / 7, 0.027210884353741496599},
        {{"pert", {2, 5, 12}}, 2, 12, 17.0 / 3, 3.3174603174603174603},
        {{"pert", {0, 0, 1}}, 0, 1, 1.0 / 6, 0.01984126984126984127},
        {{"pert", {-4, 3, 3}}, -4, 3, 11.0 / 6, 0.97222222222222222222},
        {{"triangular", {2, 5, 12}}, 2, 12, 19.0 / 3, 79.0 / 18},
        {{"triangular", {0, 0, 1}}, 0, 1, 1.0 / 3, 1.0 / 18},
        {{"triangular", {-4, 3, 3}}, -4, 3, 2.0 / 3, 49.0 / 18},
        {{"discrete", {4, 1, 2.5, 7, -3, 0.2, 0.5, 0.3, 0}}, 1, 7, 3.55, 5.4225},
        {{"discrete", {1, 5, 2}}, 5, 5, 5, 0},
        {{"discrete", {3, 3, 1, 3, 1, 1, 2}}, 1, 3, 2.5, 0.75},
        {{"bernoulli", {0.3}}, 0, 1, 0.3, 0.21},
        {{"bernoulli", {0}}, 0, 0, 0, 0},
        {{"bernoulli", {1}}, 1, 1, 1, 0},
        {{"exponential", {2}}, 0, inf, 0.5, 0.25},
        {{"exponential", {1e-300}}, 0, inf, 1e300, inf},
        {{"weibull", {1.5, 3}}, 0, inf, 2.7082358788528008339, 3.3812125633253880196},
        {{"weibull", {0.5, 1}}, 0, inf, 2, 20},
        {{"weibull", {1, 2}}, 0, inf, 2, 4},
        {{"poisson", {4}}, 0, inf, 4, 4},
        {{"poisson", {0.5}}, 0, inf, 0.5, 0.5},
        {{"poisson", {0}}, 0, 0, 0, 0},
        {{"poisson", {1000.5}}, 0, inf, 1000.5, 1000.5},
        {{"poisson", {1e7}}, 0, inf, 1e7, 1e7},
        {{"binomial", {20, 0.3}}, 0, 20, 6, 4.2},
        {{"binomial", {1000, 0.8}}, 0, 1000, 800, 160},
        {{"binomial", {1e6, 5e-6}}, 0, 1e6, 5, 4.999975},
        {{"binomial", {10, 0}}, 0, 0, 0, 0},
        {{"binomial", {10, 1}}, 10, 10, 10, 0},
        {{"binomial", {0, 0.5}}, 0, 0, 0, 0},
        {{"student_t", {5}}, -inf, inf, 0, 5.0 / 3},
        {{"student_t", {3}}, -inf, inf, 0, 3},
        {{"student_t", {2}}, -inf, inf, 0, inf},
        {{"student_t", {1.5}}, -inf, inf, 0, inf},
        {{"student_t", {1}}, -inf, inf, nan, nan},
        {{"student_t", {0.5}}, -inf, inf, nan, nan},
        {{"student_t", {inf}}, -inf, inf, 0, 1},
    };
    return cases;
}

// Parameters outside the domains: NaN, infinite and out-of-order bounds,
// shapes, scales and rates not above 0, probabilities outside [0, 1],
// widths and weights' totals that overflow, trials that are no count.
const std::vector<param_set> &bad_sets() {
    // clang-format off
    static const std::vector<param_set> sets = {
        {"uniform", {1, 1}}, {"uniform", {2, 1}}, {"uniform", {nan, 1}}, {"uniform", {0, inf}},
        {"uniform", {-1e308, 1e308}},
        {"normal", {0, 0}}, {"normal", {0, -1}}, {"normal", {nan, 1}}, {"normal", {0, inf}},
        {"normal", {inf, 1}},
        {"lognormal", {0, 0}}, {"lognormal", {0, nan}},
        {"normal_from_90_ci", {1, 1}}, {"normal_from_90_ci", {2, 1}}, {"normal_from_90_ci", {-inf, 1}},
        {"normal_from_90_ci", {nan, 1}},
        {"to", {0, 10}}, {"to", {-1, 10}}, {"to", {10, 10}}, {"to", {10, 1}}, {"to", {1, inf}},
        {"gamma", {0}}, {"gamma", {-1}}, {"gamma", {nan}}, {"gamma", {inf}},
        {"beta", {0, 1}}, {"beta", {1, -1}}, {"beta", {nan, 1}}, {"beta", {inf, 1}},
        {"laplace", {-1, 0}}, {"laplace", {0, -2}}, {"laplace", {nan, 0}},
        {"pert", {0, 5, 1}}, {"pert", {1, 1, 1}}, {"pert", {0, nan, 1}}, {"pert", {5, 3, 0}},
        {"pert", {-inf, 0, 1}},
        {"triangular", {0, 5, 1}}, {"triangular", {1, 1, 1}}, {"triangular", {0, nan, 1}},
        {"triangular", {nan, 0, 1}}, {"triangular", {0, 0, inf}},
        {"discrete", {0}}, {"discrete", {2, 1, 2, 0, 0}}, {"discrete", {2, 1, 2, -1, 2}},
        {"discrete", {2, 1, 2, nan, 1}}, {"discrete", {2, 1, 2, inf, 1}},
        {"discrete", {2, 1, 2, 1e308, 1e308}}, {"discrete", {2, nan, 2, 1, 1}},
        {"discrete", {2, 1, inf, 1, 1}},
        {"bernoulli", {-0.1}}, {"bernoulli", {1.1}}, {"bernoulli", {nan}},
        {"exponential", {0}}, {"exponential", {-1}}, {"exponential", {nan}}, {"exponential", {inf}},
        {"weibull", {0, 1}}, {"weibull", {-1, 3}}, {"weibull", {1.5, 0}}, {"weibull", {1.5, -1}},
        {"weibull", {nan, 1}}, {"weibull", {1.5, inf}}, {"weibull", {inf, 1}},
        {"poisson", {-1}}, {"poisson", {nan}}, {"poisson", {inf}}, {"poisson", {0x1p53}},
        {"binomial", {-1, 0.5}}, {"binomial", {2.5, 0.5}}, {"binomial", {10, 1.5}}, {"binomial", {10, -0.1}},
        {"binomial", {nan, 0.5}}, {"binomial", {10, nan}}, {"binomial", {0x1p54, 0.5}},
        {"student_t", {0}}, {"student_t", {-1}}, {"student_t", {nan}},
    };
    // clang-format on
    return sets;
}

std::vector<param_set> all_sets() {
    std::vector<param_set> sets;
    for (const dist_case &c : good_cases()) sets.push_back(c.set);
    sets.insert(sets.end(), bad_sets().begin(), bad_sets().end());
    return sets;
}

// The families whose support is a set of points: the counts (whole steps)
// and the caller's values.
bool lattice(int family) {
    return family == SAMPLING_DIST_BERNOULLI || family == SAMPLING_DIST_POISSON ||
           family == SAMPLING_DIST_BINOMIAL;
}
bool points(int family) { return lattice(family) || family == SAMPLING_DIST_DISCRETE; }

// The support's point before q, -inf for its first.
double point_before(const sampling_dist &d, double q) {
    if (lattice(d.family)) return q > dist_quantile(&d, 0.0) ? q - 1.0 : -inf;
    double before = -inf;
    for (int i = 0; i < d.k; ++i)
        if (d.weights[i] > 0.0 && d.values[i] < q) before = std::max(before, d.values[i]);
    return before;
}

// Probabilities from 1e-300 to 1 - 2^-53, in order: the tails by decades, a
// dense grid of the body.
const std::vector<double> &probabilities() {
    static const std::vector<double> p = [] {
        std::vector<double> v = {1e-300, 1e-200, 1e-100, 1e-50, 1e-20, 1e-10, 1e-5};
        for (int i = 0; i < 10000; ++i) v.push_back((i + 0.5) / 10000);
        for (double tail : {1e-5, 1e-10, 0x1p-52, 0x1p-53}) v.push_back(1.0 - tail);
        return v;
    }();
    return p;
}

// Points across the support and past its ends: the quantiles of the grid,
// the points halfway between them, the ends, one past each finite end and
// the infinities; in order.
std::vector<double> points_of(const sampling_dist &d) {
    std::vector<double> x = {-inf, inf};
    double last = nan;
    for (double p : probabilities()) {
        const double q = dist_quantile(&d, p);
        if (std::isfinite(last) && std::isfinite(q) && q > last) x.push_back(last + (q - last) * 0.5);
        x.push_back(q);
        last = q;
    }
    for (double end : {dist_quantile(&d, 0.0), dist_quantile(&d, 1.0)}) {
        x.push_back(end);
        if (std::isfinite(end)) x.insert(x.end(), {end - 1.0, end + 1.0});
    }
    std::sort(x.begin(), x.end());
    x.erase(std::unique(x.begin(), x.end()), x.end());
    return x;
}

// 200 seeds of every size.
uint64_t seed_of(int i) { return 0x9E3779B97F4A7C15u * static_cast<uint64_t>(i + 1) ^ 0x243F6A8885A308D3u; }
constexpr int seeds = 200;
const std::vector<int> thread_counts = {1, 2, 3, 0};

// ---- Draws and fills ---------------------------------------------------------------

TEST(Dist, ConstructorsAreTheRegistrysFamilies) {
    std::vector<bool> covered(families().size());
    for (const dist_case &c : good_cases()) covered[static_cast<size_t>(c.set.number())] = true;
    for (size_t i = 0; i < families().size(); ++i) {
        EXPECT_TRUE(covered[i]) << families()[i].name << " has no case";
        EXPECT_STREQ(dist_family_name(static_cast<int>(i)), families()[i].name);
    }
    for (const param_set &s : all_sets()) {
        const sampling_dist d = s.dist();
        EXPECT_EQ(d.family, s.number()) << s.label();
        if (d.family == SAMPLING_DIST_DISCRETE) continue;
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(stream::bits(d.param[i]), stream::bits(i < s.params.size() ? s.params[i] : 0.0))
                << s.label();
    }
    EXPECT_STREQ(dist_family_name(SAMPLING_DIST_METALOG), "metalog");
    EXPECT_STREQ(dist_family_name(-1), "unknown");
    EXPECT_STREQ(dist_family_name(SAMPLING_DIST_FAMILIES), "unknown");
}

// Draws in and outside the domains: the sampler's bits and steps.
TEST(Dist, SampleIsTheSamplersDraw) {
    for (const param_set &s : all_sets()) {
        const sampling_dist d = s.dist();
        for (int i = 0; i < seeds; ++i) {
            uint64_t mine = seed_of(i), theirs = mine;
            for (int draw = 0; draw < 8; ++draw) {
                const double x = dist_sample(&d, &mine), y = s.entry().draw(s.params.data(), &theirs);
                ASSERT_EQ(stream::bits(x), stream::bits(y)) << s.label() << " seed " << i << " draw " << draw;
                ASSERT_EQ(mine, theirs) << s.label() << " seed " << i << " draw " << draw;
            }
        }
    }
}

// The first case of each family.
std::vector<param_set> first_of_each_family() {
    std::vector<param_set> sets;
    std::vector<bool> seen(families().size());
    for (const dist_case &c : good_cases()) {
        if (seen[static_cast<size_t>(c.set.number())]) continue;
        seen[static_cast<size_t>(c.set.number())] = true;
        sets.push_back(c.set);
    }
    return sets;
}

// dist_fill of n values from `start` on `threads` threads: the sampler's
// fill, values and final state, and nothing written past n.
void expect_sampler_fill(const param_set &s, int n, int threads, uint64_t start) {
    const sampling_dist d = s.dist();
    std::vector<double> mine(static_cast<size_t>(n) + 1, -1.0), theirs(static_cast<size_t>(n));
    uint64_t a = start, b = start;
    dist_fill(&d, mine.data(), n, threads, &a);
    s.entry().fill(s.params.data(), theirs.data(), n, threads, &b);
    ASSERT_EQ(a, b) << s.label() << " n=" << n << " threads=" << threads;
    for (size_t i = 0; i < theirs.size(); ++i)
        ASSERT_EQ(stream::bits(mine[i]), stream::bits(theirs[i]))
            << s.label() << " n=" << n << " threads=" << threads << " at " << i;
    ASSERT_EQ(mine.back(), -1.0) << "wrote past the end: " << s.label();
}

// 200 seeds a case, each length at a block's edge with each thread count
// among them; the lengths past the fills' largest blocks for one case of
// each family.
TEST(Dist, FillIsTheSamplersFill) {
    std::vector<int> lengths;
    for (int n : fill_cases::gamma_lengths)
        if (n <= 4097) lengths.push_back(n);
    for (const param_set &s : all_sets()) {
        for (int i = 0; i < seeds; ++i) {
            const size_t at = static_cast<size_t>(i);
            expect_sampler_fill(s, lengths[at % lengths.size()],
                                thread_counts[at / lengths.size() % thread_counts.size()], seed_of(i));
        }
    }
    for (const param_set &s : first_of_each_family())
        for (int n : {65535, 65536, 65537, 100003, 3 * 65536 + 5})
            for (int threads : thread_counts) expect_sampler_fill(s, n, threads, seed_of(n));
}

// ---- Quantiles ---------------------------------------------------------------------

// Whether a tail probability `got`, the cdf or sf `f` at the quantile q of
// `target`, is what the quantile's accuracy allows: within 1e-12 of target,
// plus what moving q by 1e-12 of itself moves f by (the density's share),
// and never closer than f's step over an ulp of q on either side.
template <typename F>
::testing::AssertionResult near_target(double got, double target, double q, double density, F f) {
    const double ulp_step =
        std::max(std::fabs(f(std::nextafter(q, inf)) - got), std::fabs(f(std::nextafter(q, -inf)) - got));
    const double scaled = std::fabs(q) * density;  // NaN for 0 * inf: an end, which the ulp covers
    const double share = std::isnan(scaled) ? 0.0 : 1e-12 * scaled;
    const double bound = 1e-12 * target + share + ulp_step;
    if (std::fabs(got - target) <= bound) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << got << " for " << target << " at " << q << " (bound " << bound << ")";
}

TEST(Dist, ContinuousQuantileInvertsCdf) {
    for (const dist_case &c : good_cases()) {
        const sampling_dist d = c.set.dist();
        if (points(d.family)) continue;
        const auto cdf = [&d](double x) { return dist_cdf(&d, x); };
        const auto sf = [&d](double x) { return dist_sf(&d, x); };
        double last = c.lower;
        for (double p : probabilities()) {
            const double q = dist_quantile(&d, p), density = dist_pdf(&d, q);
            ASSERT_GE(q, last) << c.set.label() << " p=" << p << ": the quantile decreases";
            ASSERT_LE(q, c.upper) << c.set.label() << " p=" << p;
            last = q;
            EXPECT_TRUE(near_target(cdf(q), p, q, density, cdf)) << c.set.label() << " cdf, p=" << p;
            if (p > 0.5) {
                EXPECT_TRUE(near_target(sf(q), 1.0 - p, q, density, sf)) << c.set.label() << " sf, p=" << p;
            }
        }
    }
}

// The counts' and discrete's quantile is the smallest point of the support
// whose cdf reaches p: below 1/2 read from the cdf, above from the sf, whose
// digits near 1 the cdf has lost (1 - p is exact there).
TEST(Dist, PointQuantileIsSmallestPointReachingP) {
    for (const dist_case &c : good_cases()) {
        const sampling_dist d = c.set.dist();
        if (!points(d.family)) continue;
        const auto reaches = [&d](double x, double p) {
            return p <= 0.5 ? dist_cdf(&d, x) >= p : dist_sf(&d, x) <= 1.0 - p;
        };
        for (double p : probabilities()) {
            const double q = dist_quantile(&d, p), before = point_before(d, q);
            ASSERT_GT(dist_pdf(&d, q), 0.0) << c.set.label() << " p=" << p << ": " << q << " is no point";
            if (lattice(d.family)) {
                ASSERT_EQ(q, std::floor(q)) << c.set.label() << " p=" << p;
            }
            EXPECT_TRUE(reaches(q, p)) << c.set.label() << " p=" << p << " q=" << q;
            if (before > -inf) {
                EXPECT_FALSE(reaches(before, p)) << c.set.label() << " p=" << p << " q=" << q;
            }
        }
    }
}

// The ends of the support at 0 and 1 (-0 is 0); NaN outside [0, 1].
TEST(Dist, QuantileEndsAndProbabilitiesOutside) {
    for (const dist_case &c : good_cases()) {
        const sampling_dist d = c.set.dist();
        EXPECT_EQ(dist_quantile(&d, 0.0), c.lower) << c.set.label();
        EXPECT_EQ(dist_quantile(&d, -0.0), c.lower) << c.set.label();
        EXPECT_EQ(dist_quantile(&d, 1.0), c.upper) << c.set.label();
        for (double p : {-0x1p-1074, -1e-300, -1.0, 1.0 + 0x1p-52, 2.0, inf, -inf, nan})
            EXPECT_TRUE(std::isnan(dist_quantile(&d, p))) << c.set.label() << " p=" << p;
        // The quantile of a denormal p stays inside the support.
        for (double p : {0x1p-1074, 1e-310}) {
            const double q = dist_quantile(&d, p);
            EXPECT_TRUE(q >= c.lower && q <= c.upper) << c.set.label() << " p=" << p << " q=" << q;
        }
    }
}

TEST(Dist, UnitNormalQuantileIsTheNormalQuantile) {
    const sampling_dist d = dist_unit_normal();
    for (double p : probabilities())
        ASSERT_EQ(stream::bits(dist_quantile(&d, p)), stream::bits(sampling_normal_quantile(p))) << p;
    for (int i = 1; i < 4096; ++i) {
        const double p = std::ldexp(static_cast<double>(i), -12) + 0x1p-30;
        ASSERT_EQ(stream::bits(dist_quantile(&d, p)), stream::bits(sampling_normal_quantile(p))) << p;
    }
}

// ---- Distribution functions, densities and moments -------------------------------

// In order over the support and past it: the cdf rises from 0 to 1, the sf
// falls from 1 to 0, the two add up to 1, and the density is 0 or more (0
// outside the support).
TEST(Dist, CdfSfAndDensityOverTheSupport) {
    for (const dist_case &c : good_cases()) {
        const sampling_dist d = c.set.dist();
        double last_cdf = 0.0, last_sf = 1.0;
        for (double x : points_of(d)) {
            const double cdf = dist_cdf(&d, x), sf = dist_sf(&d, x), density = dist_pdf(&d, x);
            ASSERT_TRUE(cdf >= last_cdf && cdf <= 1.0) << c.set.label() << " x=" << x << " cdf " << cdf;
            ASSERT_TRUE(sf <= last_sf && sf >= 0.0) << c.set.label() << " x=" << x << " sf " << sf;
            last_cdf = cdf, last_sf = sf;
            EXPECT_NEAR(cdf + sf, 1.0, 1e-12) << c.set.label() << " x=" << x;
            ASSERT_GE(density, 0.0) << c.set.label() << " x=" << x;  // NaN fails too
            const bool below = x<c.lower, at_top = x >= c.upper, above = x> c.upper;
            EXPECT_TRUE(!below || (cdf == 0.0 && sf == 1.0 && density == 0.0)) << c.set.label() << " x=" << x;
            EXPECT_TRUE(!at_top || (cdf == 1.0 && sf == 0.0)) << c.set.label() << " x=" << x;
            EXPECT_TRUE(!above || density == 0.0) << c.set.label() << " x=" << x;
        }
        for (double x : {nan, -nan}) {
            EXPECT_TRUE(std::isnan(dist_cdf(&d, x)) && std::isnan(dist_sf(&d, x)) &&
                        std::isnan(dist_pdf(&d, x)))
                << c.set.label();
        }
    }
}

// Simpson's rule of the density over [a, b] in 64 panels, in log x where
// 0 < a < b / 2 (a density like x^(a-1) is smooth there).
double integral_of_density(const sampling_dist &d, double a, double b) {
    const bool in_log = a > 0.0 && b > 2.0 * a;
    const double lo = in_log ? std::log(a) : a, hi = in_log ? std::log(b) : b, h = (hi - lo) / 64;
    const auto f = [&](double t) {
        return in_log ? dist_pdf(&d, std::exp(t)) * std::exp(t) : dist_pdf(&d, t);
    };
    double sum = f(lo) + f(hi);
    for (int i = 1; i < 64; ++i) sum += f(lo + i * h) * (i % 2 == 1 ? 4.0 : 2.0);
    return sum * h / 3.0;
}

// The density is the cdf's derivative: over the body, its integral between
// the quantiles of p and p + 0.02 is the cdf's rise (to Simpson's accuracy
// over a kink such as the triangle's mode); the mass of a point is the
// cdf's step there (the sf's above 1/2), and off the points it is 0.
TEST(Dist, DensityIsTheCdfsDerivative) {
    for (const dist_case &c : good_cases()) {
        const sampling_dist d = c.set.dist();
        if (points(d.family)) {
            for (double p : probabilities()) {
                const double k = dist_quantile(&d, p), before = point_before(d, k), mass = dist_pdf(&d, k);
                const double step =
                    p <= 0.5 ? dist_cdf(&d, k) - dist_cdf(&d, before) : dist_sf(&d, before) - dist_sf(&d, k);
                EXPECT_NEAR(mass, step, 1e-12 * std::max(step, 1e-300) + 1e-15)
                    << c.set.label() << " k=" << k;
                EXPECT_TRUE(!lattice(d.family) || dist_pdf(&d, k + 0.5) == 0.0)
                    << c.set.label() << " k=" << k;
            }
            continue;
        }
        for (int i = 1; i < 48; ++i) {
            const double a = dist_quantile(&d, i * 0.02), b = dist_quantile(&d, (i + 1) * 0.02);
            if (!(a < b) || !std::isfinite(dist_pdf(&d, a))) continue;
            const double rise = dist_cdf(&d, b) - dist_cdf(&d, a);
            EXPECT_NEAR(integral_of_density(d, a, b), rise, 1e-4 * rise)
                << c.set.label() << " on " << a << ", " << b;
        }
    }
}

::testing::AssertionResult is_moment(double got, double expected) {
    if (std::isnan(expected)   ? std::isnan(got)
        : std::isinf(expected) ? got == expected
                               : std::fabs(got - expected) <= 1e-12 * std::fabs(expected) + 1e-300)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", expected " << expected;
}

TEST(Dist, MeanAndVarianceAreTheClosedForms) {
    for (const dist_case &c : good_cases()) {
        const sampling_dist d = c.set.dist();
        EXPECT_TRUE(is_moment(dist_mean(&d), c.mean)) << c.set.label() << " mean";
        EXPECT_TRUE(is_moment(dist_variance(&d), c.variance)) << c.set.label() << " variance";
    }
}

// ---- Values outside the domains ------------------------------------------------------

using scalar_op = double (*)(const sampling_dist *, double);
using array_op = void (*)(const sampling_dist *, const double *, double *, int, int);
struct operation {
    const char *name;
    scalar_op one;
    array_op many;
};
const operation operations[] = {{"cdf", dist_cdf, dist_cdf_fill},
                                {"sf", dist_sf, dist_sf_fill},
                                {"quantile", dist_quantile, dist_quantile_fill},
                                {"pdf", dist_pdf, dist_pdf_fill}};

// Every operation of a value outside its domain is NaN, scalar and array
// alike, and so are its mean and variance.
::testing::AssertionResult all_nan(const sampling_dist *d) {
    const std::vector<double> args = {-1.0, 0.0, 0.25, 0.5, 1.0, 3.0};
    for (const operation &op : operations) {
        std::vector<double> out(args.size(), 0.0);
        op.many(d, args.data(), out.data(), static_cast<int>(args.size()), 0);
        for (size_t i = 0; i < args.size(); ++i)
            if (!std::isnan(op.one(d, args[i])) || !std::isnan(out[i]))
                return ::testing::AssertionFailure() << op.name << " at " << args[i] << " is not NaN";
    }
    if (!std::isnan(dist_mean(d)) || !std::isnan(dist_variance(d)))
        return ::testing::AssertionFailure() << "a moment is not NaN";
    return ::testing::AssertionSuccess();
}

TEST(Dist, OutsideTheDomainIsRangeAndNaN) {
    for (const dist_case &c : good_cases()) {
        const sampling_dist d = c.set.dist();
        EXPECT_EQ(dist_check(&d), SAMPLING_OK) << c.set.label();
    }
    for (const param_set &s : bad_sets()) {
        const sampling_dist d = s.dist();
        EXPECT_EQ(dist_check(&d), SAMPLING_ERROR_RANGE) << s.label();
        EXPECT_TRUE(all_nan(&d)) << s.label();
    }
}

// No value, a discrete value without its arrays, and a family number that
// is none: their codes, NaN operations, and draws that take no step.
TEST(Dist, NullAndUnknownValues) {
    const double w[] = {1, 1};
    const auto numbered = [](int family) {
        sampling_dist d = dist_unit_normal();
        d.family = family;
        return d;
    };
    const sampling_dist unknown = numbered(SAMPLING_DIST_FAMILIES), below = numbered(-1);
    const sampling_dist no_values = dist_discrete(nullptr, w, 2), no_weights = dist_discrete(w, nullptr, 2);
    EXPECT_EQ(dist_check(nullptr), SAMPLING_ERROR_NULL);
    EXPECT_EQ(dist_check(&no_values), SAMPLING_ERROR_NULL);
    EXPECT_EQ(dist_check(&no_weights), SAMPLING_ERROR_NULL);
    EXPECT_EQ(dist_check(&unknown), SAMPLING_ERROR_RANGE);
    EXPECT_EQ(dist_check(&below), SAMPLING_ERROR_RANGE);
    for (const sampling_dist *d :
         {static_cast<const sampling_dist *>(nullptr), &no_values, &no_weights, &unknown, &below}) {
        EXPECT_TRUE(all_nan(d));
        if (d == &no_values || d == &no_weights) continue;  // the sampler's own NaN: tabled above
        uint64_t seed = 1000;
        double out[3] = {0, 0, 0};
        EXPECT_TRUE(std::isnan(dist_sample(d, &seed)));
        dist_fill(d, out, 3, 0, &seed);
        EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[2]));
        EXPECT_EQ(seed, 1000u);
    }
}

// ---- The array forms -------------------------------------------------------------------

// Each operation's array over a case's points (the probabilities and
// arguments outside [0, 1] for the quantile), repeated to each length, is
// the scalar loop's bits on every thread count, into another array and in
// place: one case of each family and one outside its domain, lengths at the
// probe's and the blocks' edges and one long enough for helpers to pay
// (about 2 ms on one thread).  Nothing is written past n, nor for n < 1.
TEST(Dist, ArrayFormsAreTheScalarBits) {
    std::vector<double> probability_args = probabilities();
    probability_args.insert(probability_args.end(), {0.0, 1.0, -0.5, 1.5, nan, inf});
    std::vector<param_set> sets = first_of_each_family();
    sets.push_back(bad_sets().front());
    for (const param_set &s : sets) {
        const sampling_dist d = s.dist();
        std::vector<double> x_args = points_of(d);
        x_args.push_back(nan);
        for (const operation &op : operations) {
            const bool quantile = op.one == dist_quantile;
            const std::vector<double> &args = quantile ? probability_args : x_args;
            for (int n : {-1, 0, 1, 63, 64, 65, 64 + 1024, 64 + 1024 + 1, quantile ? 4097 : 30001}) {
                std::vector<double> x(static_cast<size_t>(std::max(n, 0)));
                for (size_t i = 0; i < x.size(); ++i) x[i] = args[(i * 7919) % args.size()];
                std::vector<double> expected(x.size());
                for (size_t i = 0; i < x.size(); ++i) expected[i] = op.one(&d, x[i]);
                for (int threads : thread_counts) {
                    for (bool in_place : {false, true}) {
                        std::vector<double> out(x.size() + 1, -7.0);
                        if (in_place) std::copy(x.begin(), x.end(), out.begin());
                        op.many(&d, in_place ? out.data() : x.data(), out.data(), n, threads);
                        const std::string where = s.label() + " " + op.name + " n=" + std::to_string(n) +
                                                  " threads=" + std::to_string(threads) +
                                                  (in_place ? " in place" : "");
                        for (size_t i = 0; i < x.size(); ++i)
                            ASSERT_EQ(stream::bits(out[i]), stream::bits(expected[i]))
                                << where << " at " << i;
                        ASSERT_EQ(out.back(), -7.0) << where << ": wrote past n";
                    }
                }
            }
        }
    }
}

}  // namespace
