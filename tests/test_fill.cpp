// Jump-ahead and the parallel fills: bit for bit what one thread drawing one
// value after another gives, array and final state, for every thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sampling/sampling.h"
#include "stream.h"

namespace {

TEST(Jump, EqualsSingleSteps) {
    for (uint64_t start : {uint64_t{1000}, uint64_t{1}, ~uint64_t{0}}) {
        for (uint64_t k : {0u, 1u, 2u, 3u, 63u, 64u, 65u, 1000u, 12345u}) {
            uint64_t s = start;
            sample_jump(k, &s);
            EXPECT_EQ(s, stream::advanced(start, k)) << start << " + " << k;
        }
    }
    uint64_t s = 1000;
    sample_jump(1000000, &s);
    EXPECT_EQ(s, 1495382425452842782u);
}

TEST(Jump, PeriodAndComposition) {
    uint64_t s = 0xDEADBEEFu;
    sample_jump(~uint64_t{0}, &s);  // 2^64 - 1 steps: the period
    EXPECT_EQ(s, 0xDEADBEEFu);

    const uint64_t a = 0x123456789ABCDEFu, b = 0xFEDCBA987654321u;
    uint64_t once = 77, twice = 77;
    sample_jump(a + b, &once);
    sample_jump(a, &twice);
    sample_jump(b, &twice);
    EXPECT_EQ(once, twice);
}

TEST(Jump, ZeroState) {
    uint64_t z = 0;
    sample_jump(0, &z);
    EXPECT_EQ(z, 0u);
    sample_jump(5, &z);
    EXPECT_EQ(z, stream::advanced(SAMPLING_ZERO_STATE_REPLACEMENT, 5));
}

using Single = std::function<double(uint64_t *)>;
using Fill = std::function<void(double *, int, int, uint64_t *)>;

struct Sampler {
    std::string name;
    Single one;
    Fill fill;
    std::vector<int> lengths;
};

std::vector<Sampler> samplers() {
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
    return t;
}

TEST(Fill, EqualsSequentialDraws) {
    const int hw = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const std::vector<int> thread_counts = {1, 2, 3, 7, hw, 0};
    for (const Sampler &smp : samplers()) {
        for (int n : smp.lengths) {
            const uint64_t start = 0x243F6A8885A308D3u ^ static_cast<uint64_t>(n);
            std::vector<double> expected(static_cast<size_t>(n));
            uint64_t seq = start;
            for (double &x : expected) x = smp.one(&seq);
            for (int threads : thread_counts) {
                std::vector<double> got(static_cast<size_t>(n) + 1, -1.0);  // one guard element
                uint64_t s = start;
                smp.fill(got.data(), n, threads, &s);
                ASSERT_EQ(s, seq) << smp.name << " n=" << n << " threads=" << threads;
                for (size_t i = 0; i < expected.size(); ++i)
                    ASSERT_EQ(stream::bits(got[i]), stream::bits(expected[i]))
                        << smp.name << " n=" << n << " threads=" << threads << " at " << i;
                ASSERT_EQ(got.back(), -1.0) << "wrote past the end: " << smp.name;
            }
        }
    }
}

TEST(Fill, NegativeCountAndZeroState) {
    uint64_t s = 1000;
    double untouched = 5.0;
    sample_fill_beta(2, 3, &untouched, -4, 4, &s);
    sample_fill_normal(0, 1, &untouched, 0, 4, &s);
    EXPECT_EQ(s, 1000u);
    EXPECT_EQ(untouched, 5.0);

    std::vector<double> a(200000), b(200000);
    uint64_t z = 0, r = 0;
    sample_fill_gamma(20, a.data(), 200000, 4, &z);
    for (double &x : b) x = sample_gamma(20, &r);
    EXPECT_EQ(z, r);
    EXPECT_EQ(a, b);
}

}  // namespace
