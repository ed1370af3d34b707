// Jump-ahead and the parallel fills: bit for bit what one thread drawing one
// value after another gives, array and final state, for every thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "sampling/sampling.h"
#include "stream.h"

namespace {

// Checks the jump against the slow road, k single steps taken by stream::advanced from the same
// start. The counts 63, 64 and 65 sit around a power of two, where the binary form of k goes from
// six set bits to a lone seventh one, and k = 0 must leave the state as it was.
TEST(Jump, EqualsSingleSteps) {
    for (uint64_t start : {uint64_t{1000}, uint64_t{1}, ~uint64_t{0}}) {
        for (uint64_t k : {0u, 1u, 2u, 3u, 63u, 64u, 65u, 1000u, 12345u}) {
            uint64_t s = start;
            sample_jump(k, &s);
            EXPECT_EQ(s, stream::advanced(start, k)) << start << " + " << k;
        }
    }
    // A pinned state rather than a comparison: the loop above steps through the library itself, so
    // a change that altered the step and the jump alike would still agree there, but not with this
    // number.
    uint64_t s = 1000;
    sample_jump(1000000, &s);
    EXPECT_EQ(s, 1495382425452842782u);
}

TEST(Jump, PeriodAndComposition) {
    // The start has to be nonzero, since a zero state is replaced before it is stepped and would
    // not come back to itself.
    uint64_t s = 0xDEADBEEFu;
    sample_jump(~uint64_t{0}, &s);  // 2^64 - 1 steps: the period
    EXPECT_EQ(s, 0xDEADBEEFu);

    // Two jumps in a row must equal one jump by the sum. The sum here is 0x1111111111111110, which
    // fits in 64 bits; a pair that wrapped would lose 2^64 steps, one more than the period, and
    // the two ends would differ by a step.
    const uint64_t a = 0x123456789ABCDEFu, b = 0xFEDCBA987654321u;
    uint64_t once = 77, twice = 77;
    sample_jump(a + b, &once);
    sample_jump(a, &twice);
    sample_jump(b, &twice);
    EXPECT_EQ(once, twice);
}

// A jump of 0 leaves even the zero state untouched, while a positive jump counts its steps from
// the replacement state, as the fifth step from it shows.
TEST(Jump, ZeroState) {
    uint64_t z = 0;
    sample_jump(0, &z);
    EXPECT_EQ(z, 0u);
    sample_jump(5, &z);
    EXPECT_EQ(z, stream::advanced(SAMPLING_ZERO_STATE_REPLACEMENT, 5));
}

using Single = std::function<double(uint64_t *)>;
using Fill = std::function<void(double *, int, int, uint64_t *)>;

// One row of the comparison: `one` is the reference, called n times on a single state, and `fill`
// must reproduce its values and final state. The arguments of `fill` are the output, the count,
// the thread count and the state.
struct Sampler {
    std::string name;
    Single one;
    Fill fill;
    std::vector<int> lengths;
};

// Builds the table of rows. The lambdas capture their parameters by value because they are called
// after the loops that made them have ended.
std::vector<Sampler> samplers() {
    // Lengths just below, at and just above 65536, then 3 * 65536 + 5 = 196613, which leaves a
    // short remainder of 5; the gamma list does the same around 4096.
    const std::vector<int> fixed = {0, 1, 2, 65535, 65536, 65537, 3 * 65536 + 5, 2000000};
    const std::vector<int> gamma = {0, 1, 4095, 4096, 4097, 100003, 1000000};
    std::vector<Sampler> t = {
        {"unit uniform", sample_unit_uniform, sample_fill_unit_uniform, fixed},
        {"uniform", [](uint64_t *s) { return sample_uniform(-2, 5, s); },
         [](double *o, int n, int th, uint64_t *s) { sample_fill_uniform(-2, 5, o, n, th, s); }, fixed},
        {"unit normal", sample_unit_normal, sample_fill_unit_normal, fixed},
        {"normal", [](uint64_t *s) { return sample_normal(3, 0.5, s); },
         [](double *o, int n, int th, uint64_t *s) { sample_fill_normal(3, 0.5, o, n, th, s); }, fixed},
        {"lognormal", [](uint64_t *s) { return sample_lognormal(1, 2, s); },
         [](double *o, int n, int th, uint64_t *s) { sample_fill_lognormal(1, 2, o, n, th, s); }, fixed},
        {"90% interval", [](uint64_t *s) { return sample_normal_from_90_ci(-1, 4, s); },
         [](double *o, int n, int th, uint64_t *s) { sample_fill_normal_from_90_ci(-1, 4, o, n, th, s); },
         fixed},
        {"to", [](uint64_t *s) { return sample_to(10, 10000, s); },
         [](double *o, int n, int th, uint64_t *s) { sample_fill_to(10, 10000, o, n, th, s); }, fixed},
    };
    // Shapes around 1 throw candidates away (v <= 0) often; 10.5 and above
    // never do; below 1 the boost draws one more step.
    for (double alpha : {1.0, 1.5, 3.0, 10.0, 10.5, 0.5, 1e6}) {
        t.push_back({"gamma " + std::to_string(alpha), [=](uint64_t *s) { return sample_gamma(alpha, s); },
                     [=](double *o, int n, int th, uint64_t *s) { sample_fill_gamma(alpha, o, n, th, s); },
                     gamma});
    }
    // Each pair serves twice, as the two shapes of a beta and as the two parameters of a Laplace.
    for (auto shapes :
         std::vector<std::pair<double, double>>{{2, 3}, {1.5, 40}, {12, 800}, {0.5, 30}, {5e5, 3}}) {
        const double a = shapes.first, b = shapes.second;
        const std::string row = std::to_string(a) + ", " + std::to_string(b);
        t.push_back({"beta " + row, [=](uint64_t *s) { return sample_beta(a, b, s); },
                     [=](double *o, int n, int th, uint64_t *s) { sample_fill_beta(a, b, o, n, th, s); },
                     gamma});
        t.push_back({"laplace " + row,
                     [=](uint64_t *s) { return sample_laplace(a, b, s); },
                     [=](double *o, int n, int th, uint64_t *s) { sample_fill_laplace(a, b, o, n, th, s); },
                     {0, 1, 4097, 300000}});
    }
    // The elicited distributions: the one-step fills, PERT on the beta fill
    // (a mode near the middle runs in parallel, one at a bound on the calling
    // thread), the counts on both sides of their switches, Student's t, and
    // parameters outside the domains (NaN draws that take no steps).
    // One-step fills go parallel from 2^19 draws; the others need fewer.
    const std::vector<int> one_step = {0, 1, 3 * 65536 + 5, 1100000}, varying = {0, 1, 4097, 100003};
    const double nan = std::nan("");
    // In order: a mode in the middle, one off centre, one at each bound, a range of zero width, a
    // mode outside its bounds and a NaN mode.
    for (const auto &bounds : std::vector<std::tuple<double, double, double>>{
             {0, 5, 10}, {0, 2, 10}, {0, 0, 1}, {-4, 3, 3}, {2, 2, 2}, {0, 5, 1}, {0, nan, 1}}) {
        const double low = std::get<0>(bounds), mode = std::get<1>(bounds), high = std::get<2>(bounds);
        const std::string p = std::to_string(low) + ", " + std::to_string(mode) + ", " + std::to_string(high);
        t.push_back(
            {"pert " + p,
             [=](uint64_t *s) { return sample_pert(low, mode, high, s); },
             [=](double *o, int n, int th, uint64_t *s) { sample_fill_pert(low, mode, high, o, n, th, s); },
             {0, 1, 4097, 300000}});
        t.push_back({"triangular " + p, [=](uint64_t *s) { return sample_triangular(low, mode, high, s); },
                     [=](double *o, int n, int th, uint64_t *s) {
                         sample_fill_triangular(low, mode, high, o, n, th, s);
                     },
                     one_step});
    }
    // Static, so the lambdas refer to the arrays without capturing them and the pointers stay
    // valid after this function returns. With k = 4 the last value has weight 0; k = 1 leaves a
    // lone weight of 0.2, so the weights do not sum to 1; k = 0 is an empty table.
    static const double values[] = {1, 2.5, 7, -3}, weights[] = {0.2, 0.5, 0.3, 0};
    for (int k : {4, 1, 0}) {
        t.push_back({"discrete of " + std::to_string(k),
                     [=](uint64_t *s) { return sample_discrete(values, weights, k, s); },
                     [=](double *o, int n, int th, uint64_t *s) {
                         sample_fill_discrete(values, weights, k, o, n, th, s);
                     },
                     one_step});
    }
    for (double p : {0.3, 0.0, 1.0, nan}) {
        t.push_back({"bernoulli " + std::to_string(p), [=](uint64_t *s) { return sample_bernoulli(p, s); },
                     [=](double *o, int n, int th, uint64_t *s) { sample_fill_bernoulli(p, o, n, th, s); },
                     one_step});
    }
    for (double rate : {2.0, 0.0}) {
        t.push_back(
            {"exponential " + std::to_string(rate), [=](uint64_t *s) { return sample_exponential(rate, s); },
             [=](double *o, int n, int th, uint64_t *s) { sample_fill_exponential(rate, o, n, th, s); },
             one_step});
    }
    for (double shape : {1.5, -1.0}) {
        t.push_back(
            {"weibull " + std::to_string(shape), [=](uint64_t *s) { return sample_weibull(shape, 3, s); },
             [=](double *o, int n, int th, uint64_t *s) { sample_fill_weibull(shape, 3, o, n, th, s); },
             one_step});
    }
    // 9.9 and 10.0 lie on the two sides of the switch at 10, which also picks the lengths below;
    // -1 falls on the one-step side.
    for (double mean : {0.5, 9.9, 10.0, 1000.0, 1e15, -1.0}) {
        t.push_back({"poisson " + std::to_string(mean), [=](uint64_t *s) { return sample_poisson(mean, s); },
                     [=](double *o, int n, int th, uint64_t *s) { sample_fill_poisson(mean, o, n, th, s); },
                     mean < 10 ? one_step : varying});
    }
    for (const auto &params : std::vector<std::pair<double, double>>{
             {20, 0.3}, {30, 0.9}, {1e6, 5e-6}, {1000, 0.3}, {1000, 0.8}, {1e12, 0.5}, {2.5, 0.5}}) {
        const double trials = params.first, p = params.second;
        // The smaller of p and 1 - p decides, so 30 trials at 0.9 count as about 3 and take the
        // one-step lengths, while 1000 at 0.8 count as about 200 and take the others. Keep this in
        // step with the library's own switch, or a row gets lengths meant for the other method.
        const bool inversion = trials * std::min(p, 1 - p) < 10;
        t.push_back(
            {"binomial " + std::to_string(trials) + ", " + std::to_string(p),
             [=](uint64_t *s) { return sample_binomial(trials, p, s); },
             [=](double *o, int n, int th, uint64_t *s) { sample_fill_binomial(trials, p, o, n, th, s); },
             inversion ? one_step : varying});
    }
    // An infinite number of degrees of freedom gets the longer one-step lengths.
    for (double dof : {3.0, 0.5, HUGE_VAL, 0.0}) {
        t.push_back({"student t " + std::to_string(dof),
                     [=](uint64_t *s) { return sample_student_t(dof, s); },
                     [=](double *o, int n, int th, uint64_t *s) { sample_fill_student_t(dof, o, n, th, s); },
                     dof == HUGE_VAL ? one_step : varying});
    }
    return t;
}

TEST(Fill, EqualsSequentialDraws) {
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    const int hw = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const std::vector<int> thread_counts = {1, 2, 3, 7, hw, 0};
    for (const Sampler &smp : samplers()) {
        for (int n : smp.lengths) {
            // Mixing n in gives each length its own stream. A count changes only the low 32 bits,
            // so the start is never zero.
            const uint64_t start = 0x243F6A8885A308D3u ^ static_cast<uint64_t>(n);
            std::vector<double> expected(static_cast<size_t>(n));
            uint64_t seq = start;
            for (double &x : expected) x = smp.one(&seq);
            for (int threads : thread_counts) {
                // The extra element also keeps the buffer non-empty when n is 0.
                std::vector<double> got(static_cast<size_t>(n) + 1, -1.0);  // one guard element
                uint64_t s = start;
                smp.fill(got.data(), n, threads, &s);
                // The state is checked before the values: a fill that took a different number of
                // steps is reported as such, not as a wrong value somewhere in the array.
                ASSERT_EQ(s, seq) << smp.name << " n=" << n << " threads=" << threads;
                // Bits are compared because some rows draw NaN, which never equals itself, and
                // because == would let -0.0 pass for 0.0.
                for (size_t i = 0; i < expected.size(); ++i)
                    ASSERT_EQ(stream::bits(got[i]), stream::bits(expected[i]))
                        << smp.name << " n=" << n << " threads=" << threads << " at " << i;
                ASSERT_EQ(got.back(), -1.0) << "wrote past the end: " << smp.name;
            }
        }
    }
}

// A count of zero or less must touch neither the state nor the output, so one double is enough of
// a buffer here.
TEST(Fill, NegativeCountAndZeroState) {
    uint64_t s = 1000;
    double untouched = 5.0;
    sample_fill_beta(2, 3, &untouched, -4, 4, &s);
    sample_fill_normal(0, 1, &untouched, 0, 4, &s);
    EXPECT_EQ(s, 1000u);
    EXPECT_EQ(untouched, 5.0);

    // Starting from the zero state, the fill must make the same replacement as the first single
    // draw does, or both the values and the final states would part.
    std::vector<double> a(200000), b(200000);
    uint64_t z = 0, r = 0;
    sample_fill_gamma(20, a.data(), 200000, 4, &z);
    for (double &x : b) x = sample_gamma(20, &r);
    EXPECT_EQ(z, r);
    EXPECT_EQ(a, b);
}

}  // namespace
