// The mixture's choice: strict comparison against cumulative normalised
// weights, the fallback to the last sampler, and its step count.  States are
// crafted so that the choice value p is exactly what each case needs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sampling/sampling.h"
#include "stream.h"

namespace {

double pick0(uint64_t *) { return 0; }
double pick1(uint64_t *) { return 1; }
double pick2(uint64_t *) { return 2; }
double pick3(uint64_t *) { return 3; }
const sampler_fn pickers[] = {pick0, pick1, pick2, pick3};

// A state whose next unit uniform is exactly p (p a multiple of 2^-64 that
// a word converts to exactly).
uint64_t state_for_choice(double p) {
    if (p == 1.0) return stream::state_before(~uint64_t{0});
    return stream::state_before(static_cast<uint64_t>(std::ldexp(p, 64)));
}

struct Choice {
    std::string name;
    std::vector<double> weights;
    double p;
    double chosen;
};

TEST(Mixture, ChoosesByStrictCumulativeWeight) {
    const double below_half = 0.5 - 0x1p-53;
    const std::vector<Choice> table = {
        {"tie at 0.5 passes over the first", {1, 1}, 0.5, 1},
        {"below the tie picks the first", {1, 1}, below_half, 0},
        {"unnormalised weights", {2, 6}, 0.25 - 0x1p-54, 0},
        {"unnormalised weights at the boundary", {2, 6}, 0.25, 1},
        {"p = 1.0 falls back to the zero-weight last", {1, 0}, 1.0, 1},
        {"rounding above 1.0 before the last entry", {0.1, 0.4, 0.1, 0}, 1.0, 2},
        {"all zero weights pick the last", {0, 0}, 0.3, 1},
        {"NaN weight picks the last", {1, std::nan(""), 1}, 0.1, 2},
        {"{1, -1} gives +inf first", {1, -1}, 0.9, 0},
        {"{-1, 1} gives -inf first", {-1, 1}, 0.1, 1},
    };
    for (const auto &c : table) {
        uint64_t s = state_for_choice(c.p);
        double got = sample_mixture(pickers, c.weights.data(), static_cast<int>(c.weights.size()), &s);
        EXPECT_EQ(got, c.chosen) << c.name;
    }
}

TEST(Mixture, ScaledWeightsChooseAlike) {
    const double a[] = {2, 6}, b[] = {0.25, 0.75};
    for (uint64_t start = 1; start < 2000; ++start) {
        uint64_t s = start, t = start;
        ASSERT_EQ(sample_mixture(pickers, a, 2, &s), sample_mixture(pickers, b, 2, &t)) << start;
    }
}

TEST(Mixture, SingleSamplerTakesOneStepMore) {
    const sampler_fn one[] = {sample_unit_normal};
    const double w[] = {3.0};
    uint64_t s = 1000, t = stream::advanced(1000, 1);
    EXPECT_EQ(sample_mixture(one, w, 1, &s), sample_unit_normal(&t));
    EXPECT_EQ(s, t);
}

int calls = 0;
double counted(uint64_t *) { return ++calls; }

// No samplers, or weights whose total is +-inf (every normalised weight
// would be 0 or NaN, and the last sampler would win every draw).
TEST(Mixture, OutsideTheDomainCallsNothing) {
    const double inf = HUGE_VAL;
    const struct {
        const char *name;
        std::vector<double> weights;
        int n;
    } table[] = {
        {"n = 0", {1, 1, 1}, 0},
        {"n < 0", {1, 1, 1}, -3},
        {"an infinite weight first", {inf, 1, 1}, 3},
        {"an infinite weight alone", {inf}, 1},
        {"a weight of -inf last", {1, 1, -inf}, 3},
        {"a total that overflows", {1e308, 1e308, 1e308}, 3},
    };
    const sampler_fn fns[] = {counted, counted, counted};
    for (const auto &c : table) {
        uint64_t s = 1000;
        EXPECT_TRUE(std::isnan(sample_mixture(fns, c.weights.data(), c.n, &s))) << c.name;
        EXPECT_EQ(s, 1000u) << c.name;
    }
    EXPECT_EQ(calls, 0);
}

}  // namespace
