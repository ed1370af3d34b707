// Parameters outside the distributions' domains: every case returns at once
// with the documented kind of value, and the state moves by the documented
// number of steps (the suite's timeout catches a hang).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "sampling/sampling.h"
#include "stream.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

enum class kind {
    not_a_number,
    pos_inf,
    neg_inf,
    inf_either,
    nan_or_inf,
    zero_or_nan,
    zero,
    one,
    finite,
    unit,
    whole
};

const double unit_weight[] = {1.0};
// Weights whose total is +-inf; the values are the weights' indices.
const double three_values[] = {0, 1, 2}, infinite_first[] = {inf, 1, 1}, infinite_last[] = {1, 1, -inf},
             overflowing[] = {1e308, 1e308, 1e308};

bool is(kind k, double x) {
    switch (k) {
        case kind::not_a_number:
            return std::isnan(x);
        case kind::pos_inf:
            return x == inf;
        case kind::neg_inf:
            return x == -inf;
        case kind::inf_either:
            return std::isinf(x);
        case kind::nan_or_inf:
            return std::isnan(x) || std::isinf(x);
        case kind::zero_or_nan:
            return std::isnan(x) || x == 0.0;
        case kind::zero:
            return x == 0.0 && !std::signbit(x);
        case kind::one:
            return x == 1.0;
        case kind::whole:
            return std::isfinite(x) && x >= 0.0 && std::floor(x) == x;
        case kind::finite:
            return std::isfinite(x);
        case kind::unit:
            return x >= 0.0 && x <= 1.0;
    }
    return false;
}

constexpr int varies = -1;  // the gamma family: some steps, as many as its candidates take

struct bad_case {
    std::string name;
    std::function<double(uint64_t *)> draw;
    kind result;
    int steps;
};

std::vector<bad_case> cases() {
    return {
        {"uniform(NaN, 1)", [](uint64_t *s) { return sample_uniform(nan, 1, s); }, kind::not_a_number, 1},
        {"uniform(0, NaN)", [](uint64_t *s) { return sample_uniform(0, nan, s); }, kind::not_a_number, 1},
        {"uniform(0, inf)", [](uint64_t *s) { return sample_uniform(0, inf, s); }, kind::pos_inf, 1},
        {"uniform(0, -inf)", [](uint64_t *s) { return sample_uniform(0, -inf, s); }, kind::neg_inf, 1},
        {"uniform(-inf, 0)", [](uint64_t *s) { return sample_uniform(-inf, 0, s); }, kind::not_a_number, 1},
        {"uniform(inf, inf)", [](uint64_t *s) { return sample_uniform(inf, inf, s); }, kind::not_a_number, 1},
        {"uniform(5, 1): reversed", [](uint64_t *s) { return sample_uniform(5, 1, s); }, kind::finite, 1},
        {"normal(NaN, 1)", [](uint64_t *s) { return sample_normal(nan, 1, s); }, kind::not_a_number, 2},
        {"normal(0, NaN)", [](uint64_t *s) { return sample_normal(0, nan, s); }, kind::not_a_number, 2},
        {"normal(inf, 1)", [](uint64_t *s) { return sample_normal(inf, 1, s); }, kind::pos_inf, 2},
        {"normal(-inf, 1)", [](uint64_t *s) { return sample_normal(-inf, 1, s); }, kind::neg_inf, 2},
        {"normal(0, inf)", [](uint64_t *s) { return sample_normal(0, inf, s); }, kind::inf_either, 2},
        {"normal(0, -1): mirrored", [](uint64_t *s) { return sample_normal(0, -1, s); }, kind::finite, 2},
        {"unit normal", sample_unit_normal, kind::finite, 2},
        {"lognormal(NaN, 1)", [](uint64_t *s) { return sample_lognormal(nan, 1, s); }, kind::not_a_number, 2},
        {"lognormal(0, NaN)", [](uint64_t *s) { return sample_lognormal(0, nan, s); }, kind::not_a_number, 2},
        {"lognormal(inf, 1)", [](uint64_t *s) { return sample_lognormal(inf, 1, s); }, kind::pos_inf, 2},
        {"lognormal(-inf, 1)", [](uint64_t *s) { return sample_lognormal(-inf, 1, s); }, kind::zero, 2},
        {"lognormal(1000, 1): overflows", [](uint64_t *s) { return sample_lognormal(1000, 1, s); },
         kind::pos_inf, 2},
        {"interval(NaN, 1)", [](uint64_t *s) { return sample_normal_from_90_ci(nan, 1, s); },
         kind::not_a_number, 2},
        {"interval(0, NaN)", [](uint64_t *s) { return sample_normal_from_90_ci(0, nan, s); },
         kind::not_a_number, 2},
        {"interval(-inf, inf)", [](uint64_t *s) { return sample_normal_from_90_ci(-inf, inf, s); },
         kind::not_a_number, 2},
        {"interval(0, inf)", [](uint64_t *s) { return sample_normal_from_90_ci(0, inf, s); },
         kind::nan_or_inf, 2},
        {"interval(1, 0): mirrored", [](uint64_t *s) { return sample_normal_from_90_ci(1, 0, s); },
         kind::finite, 2},
        {"to(0, 10)", [](uint64_t *s) { return sample_to(0, 10, s); }, kind::zero_or_nan, 2},
        {"to(-1, 10)", [](uint64_t *s) { return sample_to(-1, 10, s); }, kind::not_a_number, 2},
        {"to(10, -1)", [](uint64_t *s) { return sample_to(10, -1, s); }, kind::not_a_number, 2},
        {"to(NaN, 10)", [](uint64_t *s) { return sample_to(nan, 10, s); }, kind::not_a_number, 2},
        {"to(10, inf)", [](uint64_t *s) { return sample_to(10, inf, s); }, kind::nan_or_inf, 2},
        {"to(10, 1): mirrored", [](uint64_t *s) { return sample_to(10, 1, s); }, kind::finite, 2},
        {"gamma(NaN)", [](uint64_t *s) { return sample_gamma(nan, s); }, kind::not_a_number, 0},
        {"gamma(0)", [](uint64_t *s) { return sample_gamma(0, s); }, kind::not_a_number, 0},
        {"gamma(-2)", [](uint64_t *s) { return sample_gamma(-2, s); }, kind::not_a_number, 0},
        {"gamma(-inf)", [](uint64_t *s) { return sample_gamma(-inf, s); }, kind::not_a_number, 0},
        {"gamma(1e-300): underflows", [](uint64_t *s) { return sample_gamma(1e-300, s); }, kind::zero,
         varies},
        {"gamma(1e300)", [](uint64_t *s) { return sample_gamma(1e300, s); }, kind::finite, varies},
        {"gamma(inf)", [](uint64_t *s) { return sample_gamma(inf, s); }, kind::pos_inf, varies},
        {"beta(NaN, 2)", [](uint64_t *s) { return sample_beta(nan, 2, s); }, kind::not_a_number, varies},
        {"beta(2, NaN)", [](uint64_t *s) { return sample_beta(2, nan, s); }, kind::not_a_number, varies},
        {"beta(0, 0)", [](uint64_t *s) { return sample_beta(0, 0, s); }, kind::not_a_number, 0},
        {"beta(-1, 3)", [](uint64_t *s) { return sample_beta(-1, 3, s); }, kind::not_a_number, varies},
        {"beta(1e-300, 1e-300): 0/0", [](uint64_t *s) { return sample_beta(1e-300, 1e-300, s); },
         kind::not_a_number, varies},
        {"beta(1e300, 1)", [](uint64_t *s) { return sample_beta(1e300, 1, s); }, kind::unit, varies},
        {"beta(inf, 1): inf/inf", [](uint64_t *s) { return sample_beta(inf, 1, s); }, kind::not_a_number,
         varies},
        {"laplace(NaN, 0)", [](uint64_t *s) { return sample_laplace(nan, 0, s); }, kind::not_a_number,
         varies},
        {"laplace(-1, 0): shape 0", [](uint64_t *s) { return sample_laplace(-1, 0, s); }, kind::not_a_number,
         varies},
        {"laplace(-3, -3)", [](uint64_t *s) { return sample_laplace(-3, -3, s); }, kind::not_a_number, 0},
        {"laplace(0, 0)", [](uint64_t *s) { return sample_laplace(0, 0, s); }, kind::unit, varies},
        {"laplace(inf, 0)", [](uint64_t *s) { return sample_laplace(inf, 0, s); }, kind::not_a_number,
         varies},
        // The elicited distributions: outside a domain NaN, no steps; at its
        // edges the documented value.
        {"pert(0, 2, 1): mode above", [](uint64_t *s) { return sample_pert(0, 2, 1, s); }, kind::not_a_number,
         0},
        {"pert(0, -1, 1): mode below", [](uint64_t *s) { return sample_pert(0, -1, 1, s); },
         kind::not_a_number, 0},
        {"pert(1, 1, 0): reversed", [](uint64_t *s) { return sample_pert(1, 1, 0, s); }, kind::not_a_number,
         0},
        {"pert(NaN, 0, 1)", [](uint64_t *s) { return sample_pert(nan, 0, 1, s); }, kind::not_a_number, 0},
        {"pert(0, NaN, 1)", [](uint64_t *s) { return sample_pert(0, nan, 1, s); }, kind::not_a_number, 0},
        {"pert(0, 1, inf)", [](uint64_t *s) { return sample_pert(0, 1, inf, s); }, kind::not_a_number, 0},
        {"pert(-1e308, 0, 1e308): width overflows",
         [](uint64_t *s) { return sample_pert(-1e308, 0, 1e308, s); }, kind::not_a_number, 0},
        {"pert(0, 0, 1): mode at low", [](uint64_t *s) { return sample_pert(0, 0, 1, s); }, kind::unit,
         varies},
        {"pert(0, 1, 1): mode at high", [](uint64_t *s) { return sample_pert(0, 1, 1, s); }, kind::unit,
         varies},
        {"triangular(0, 2, 1): mode above", [](uint64_t *s) { return sample_triangular(0, 2, 1, s); },
         kind::not_a_number, 0},
        {"triangular(1, 1, 0): reversed", [](uint64_t *s) { return sample_triangular(1, 1, 0, s); },
         kind::not_a_number, 0},
        {"triangular(0, NaN, 1)", [](uint64_t *s) { return sample_triangular(0, nan, 1, s); },
         kind::not_a_number, 0},
        {"triangular(-inf, 0, 1)", [](uint64_t *s) { return sample_triangular(-inf, 0, 1, s); },
         kind::not_a_number, 0},
        {"discrete of none", [](uint64_t *s) { return sample_discrete(nullptr, nullptr, 0, s); },
         kind::not_a_number, 0},
        {"discrete with null values", [](uint64_t *s) { return sample_discrete(nullptr, unit_weight, 1, s); },
         kind::not_a_number, 0},
        {"discrete with null weights",
         [](uint64_t *s) { return sample_discrete(unit_weight, nullptr, 1, s); }, kind::not_a_number, 0},
        {"discrete with weights {inf, 1, 1}",
         [](uint64_t *s) { return sample_discrete(three_values, infinite_first, 3, s); }, kind::not_a_number, 0},
        {"discrete with weights {1, 1, -inf}",
         [](uint64_t *s) { return sample_discrete(three_values, infinite_last, 3, s); }, kind::not_a_number, 0},
        {"discrete whose weights' total overflows",
         [](uint64_t *s) { return sample_discrete(three_values, overflowing, 3, s); }, kind::not_a_number, 0},
        {"bernoulli(NaN)", [](uint64_t *s) { return sample_bernoulli(nan, s); }, kind::not_a_number, 0},
        {"bernoulli(-inf): never", [](uint64_t *s) { return sample_bernoulli(-inf, s); }, kind::zero, 1},
        {"bernoulli(2): always", [](uint64_t *s) { return sample_bernoulli(2, s); }, kind::one, 1},
        {"exponential(0)", [](uint64_t *s) { return sample_exponential(0, s); }, kind::not_a_number, 0},
        {"exponential(-1)", [](uint64_t *s) { return sample_exponential(-1, s); }, kind::not_a_number, 0},
        {"exponential(NaN)", [](uint64_t *s) { return sample_exponential(nan, s); }, kind::not_a_number, 0},
        {"exponential(inf)", [](uint64_t *s) { return sample_exponential(inf, s); }, kind::zero, 1},
        {"exponential(1e-310): overflows", [](uint64_t *s) { return sample_exponential(1e-310, s); },
         kind::pos_inf, 1},
        {"weibull(0, 1)", [](uint64_t *s) { return sample_weibull(0, 1, s); }, kind::not_a_number, 0},
        {"weibull(NaN, 1)", [](uint64_t *s) { return sample_weibull(nan, 1, s); }, kind::not_a_number, 0},
        {"weibull(1, 0)", [](uint64_t *s) { return sample_weibull(1, 0, s); }, kind::not_a_number, 0},
        {"weibull(1, -2)", [](uint64_t *s) { return sample_weibull(1, -2, s); }, kind::not_a_number, 0},
        {"weibull(1, inf)", [](uint64_t *s) { return sample_weibull(1, inf, s); }, kind::not_a_number, 0},
        {"poisson(-1)", [](uint64_t *s) { return sample_poisson(-1, s); }, kind::not_a_number, 0},
        {"poisson(NaN)", [](uint64_t *s) { return sample_poisson(nan, s); }, kind::not_a_number, 0},
        {"poisson(inf)", [](uint64_t *s) { return sample_poisson(inf, s); }, kind::not_a_number, 0},
        {"poisson(2^52 + 1): above the counts", [](uint64_t *s) { return sample_poisson(0x1p52 + 1, s); },
         kind::not_a_number, 0},
        {"poisson(0)", [](uint64_t *s) { return sample_poisson(0, s); }, kind::zero, 1},
        {"poisson(2^52)", [](uint64_t *s) { return sample_poisson(0x1p52, s); }, kind::whole, varies},
        {"poisson(1e-300)", [](uint64_t *s) { return sample_poisson(1e-300, s); }, kind::zero, 1},
        {"binomial(-1, 0.5)", [](uint64_t *s) { return sample_binomial(-1, 0.5, s); }, kind::not_a_number, 0},
        {"binomial(2.5, 0.5): not whole", [](uint64_t *s) { return sample_binomial(2.5, 0.5, s); },
         kind::not_a_number, 0},
        {"binomial(NaN, 0.5)", [](uint64_t *s) { return sample_binomial(nan, 0.5, s); }, kind::not_a_number,
         0},
        {"binomial(inf, 0.5)", [](uint64_t *s) { return sample_binomial(inf, 0.5, s); }, kind::not_a_number,
         0},
        {"binomial(2^53 + 2, 0.5)", [](uint64_t *s) { return sample_binomial(0x1p53 + 2, 0.5, s); },
         kind::not_a_number, 0},
        {"binomial(10, -0.1)", [](uint64_t *s) { return sample_binomial(10, -0.1, s); }, kind::not_a_number,
         0},
        {"binomial(10, 1.5)", [](uint64_t *s) { return sample_binomial(10, 1.5, s); }, kind::not_a_number, 0},
        {"binomial(10, NaN)", [](uint64_t *s) { return sample_binomial(10, nan, s); }, kind::not_a_number, 0},
        {"binomial(10, 0)", [](uint64_t *s) { return sample_binomial(10, 0, s); }, kind::zero, 1},
        {"binomial(1, 1)", [](uint64_t *s) { return sample_binomial(1, 1, s); }, kind::one, 1},
        {"binomial(0, 0.5)", [](uint64_t *s) { return sample_binomial(0, 0.5, s); }, kind::zero, 1},
        {"binomial(2^53, 0.5)", [](uint64_t *s) { return sample_binomial(0x1p53, 0.5, s); }, kind::whole,
         varies},
        {"binomial(2^53, 2^-60)", [](uint64_t *s) { return sample_binomial(0x1p53, 0x1p-60, s); }, kind::zero,
         1},
        {"student t(0)", [](uint64_t *s) { return sample_student_t(0, s); }, kind::not_a_number, 0},
        {"student t(-3)", [](uint64_t *s) { return sample_student_t(-3, s); }, kind::not_a_number, 0},
        {"student t(NaN)", [](uint64_t *s) { return sample_student_t(nan, s); }, kind::not_a_number, 0},
        {"student t(5e-324): half is 0", [](uint64_t *s) { return sample_student_t(5e-324, s); },
         kind::not_a_number, 0},
        {"student t(inf): the normal", [](uint64_t *s) { return sample_student_t(inf, s); }, kind::finite, 2},
        {"student t(1e300)", [](uint64_t *s) { return sample_student_t(1e300, s); }, kind::finite, varies},
    };
}

TEST(BadInputs, DocumentedResultsAndSteps) {
    for (const bad_case &c : cases()) {
        for (uint64_t start : {uint64_t{1000}, uint64_t{0}, ~uint64_t{0}}) {
            uint64_t s = start;
            const double x = c.draw(&s);
            EXPECT_TRUE(is(c.result, x)) << c.name << " from " << start << " gave " << x;
            const uint64_t from = start;
            if (c.steps == varies)
                EXPECT_NE(s, from) << c.name;
            else
                EXPECT_EQ(s, stream::advanced(from, static_cast<uint64_t>(c.steps)))
                    << c.name << " from " << start;
        }
    }
}

// Counts of 0 and below for every array operation and every fill.
TEST(BadInputs, CountsBelowOne) {
    double cell = 7.0;
    for (int n : {0, -1, -1000000}) {
        uint64_t s = 1000;
        EXPECT_EQ(array_sum(&cell, n), 0.0);
        EXPECT_TRUE(n == 0 ? std::isnan(array_mean(&cell, n)) : array_mean(&cell, n) == 0.0);
        EXPECT_TRUE(n == 0 ? std::isnan(array_std(&cell, n)) : array_std(&cell, n) == 0.0);
        array_cumsum(&cell, &cell, n);
        sample_fill_unit_uniform(&cell, n, 2, &s);
        sample_fill_uniform(0, 1, &cell, n, 2, &s);
        sample_fill_unit_normal(&cell, n, 2, &s);
        sample_fill_normal(0, 1, &cell, n, 2, &s);
        sample_fill_lognormal(0, 1, &cell, n, 2, &s);
        sample_fill_normal_from_90_ci(0, 1, &cell, n, 2, &s);
        sample_fill_to(1, 2, &cell, n, 2, &s);
        sample_fill_gamma(2, &cell, n, 2, &s);
        sample_fill_beta(2, 3, &cell, n, 2, &s);
        sample_fill_laplace(2, 3, &cell, n, 2, &s);
        sample_fill_pert(0, 1, 2, &cell, n, 2, &s);
        sample_fill_triangular(0, 1, 2, &cell, n, 2, &s);
        sample_fill_discrete(unit_weight, unit_weight, 1, &cell, n, 2, &s);
        sample_fill_bernoulli(0.5, &cell, n, 2, &s);
        sample_fill_exponential(1, &cell, n, 2, &s);
        sample_fill_weibull(1, 1, &cell, n, 2, &s);
        sample_fill_poisson(3, &cell, n, 2, &s);
        sample_fill_poisson(30, &cell, n, 2, &s);
        sample_fill_binomial(10, 0.5, &cell, n, 2, &s);
        sample_fill_binomial(100, 0.5, &cell, n, 2, &s);
        sample_fill_student_t(3, &cell, n, 2, &s);
        sample_fill_student_t(HUGE_VAL, &cell, n, 2, &s);
        EXPECT_TRUE(std::isnan(sample_discrete(unit_weight, unit_weight, n, &s)));
        const sampler_fn one[] = {sample_unit_uniform};
        const double w[] = {1.0};
        EXPECT_TRUE(std::isnan(sample_mixture(one, w, n, &s)));
        EXPECT_EQ(cell, 7.0) << n;
        EXPECT_EQ(s, 1000u) << n;
    }
}

double first(uint64_t *) { return 1.0; }
double second(uint64_t *) { return 2.0; }

// Mixture weights that do not form a distribution still pick a given sampler.
TEST(BadInputs, MixtureWeights) {
    const sampler_fn two[] = {first, second};
    const std::vector<std::pair<std::vector<double>, std::vector<double>>> table = {
        {{0, 0}, {2}},                       // all zero: the last
        {{nan, 1}, {2}},                     // NaN: the last
        {{1, nan}, {2}}, {{-1, 3}, {1, 2}},  // negative but a positive total: proceeds
        {{1, -1}, {1}},                      // cancelling: +inf first
        {{-1, 1}, {2}},                      // cancelling: -inf first, then NaN
        {{inf, -inf}, {2}},                  // a NaN total: the last
    };  // an infinite total calls nothing (test_mixture.cpp)
    for (const auto &[w, allowed] : table) {
        for (uint64_t start = 1; start < 200; ++start) {
            uint64_t s = start;
            const double got = sample_mixture(two, w.data(), 2, &s);
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), got), allowed.end()) << w[0] << ", " << w[1];
            EXPECT_EQ(s, stream::advanced(start, 1));
        }
    }
}

}  // namespace
