// The parallel fills: bit for bit what one thread drawing one value after
// another gives, array and final state, for every thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fill_cases.h"
#include "lane_cases.h"
#include "sampling/fills/count_fills.h"
#include "sampling/sampling.h"
#include "stream.h"

namespace {

using fill_cases::Sampler;
using fill_cases::samplers;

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

// Student's t fill guesses that each draw takes its first candidate and
// walks every block from each position its first draw may begin at: a
// wrong guess or a wrong entry shows in a few draws of 10^4, so every t row
// of the table runs over 200 seeds, on 1, 2, 3 and all threads and every
// lane path this CPU has, at its lengths up to 4097.
TEST(Fill, StudentTEqualsSequentialDrawsOverManySeeds) {
    const int hw = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (const Sampler &smp : samplers()) {
        if (smp.name.rfind("student t", 0) != 0 || !smp.fill_on) continue;
        for (int seed = 0; seed < 200; ++seed)
            for (int n : smp.lengths) {
                if (n > 4097) continue;
                const uint64_t start = (static_cast<uint64_t>(seed) + 1) * 0x9E3779B97F4A7C15u;
                std::vector<double> expected(static_cast<size_t>(n));
                uint64_t seq = start;
                for (double &x : expected) x = smp.one(&seq);
                for (sampling::detail::lane_path path : lane_cases::available_paths())
                    for (int threads : {1, 2, 3, hw}) {
                        std::vector<double> got(static_cast<size_t>(n) + 1, -1.0);  // one guard element
                        uint64_t s = start;
                        smp.fill_on(path, got.data(), n, threads, &s);
                        const std::string where = smp.name + " on " + sampling::detail::lane_path_name(path) +
                                                  ", seed " + std::to_string(seed) + ", n " +
                                                  std::to_string(n) + ", threads " + std::to_string(threads);
                        ASSERT_EQ(s, seq) << where;
                        for (size_t i = 0; i < expected.size(); ++i)
                            ASSERT_EQ(stream::bits(got[i]), stream::bits(expected[i]))
                                << where << " at " << i;
                        ASSERT_EQ(got.back(), -1.0) << "wrote past the end: " << where;
                    }
            }
    }
}

// The rejection counts judge blocks of candidates, two steps each, on every
// thread.  With the block length fixed, each seed's fill ends with its last
// candidate just inside, on and just past a block's edge, and several blocks
// on; the means and n min(p, 1 - p) are at the switch (10), just past it and
// large, p > 1/2 reflected among them.
struct count_case {
    std::string name;
    std::function<double(uint64_t *)> one;
    std::function<void(double *, int, int, uint64_t *, int)> fill;  // ..., block_len
};

std::vector<count_case> count_cases() {
    using sampling::detail::fill_binomial_by_rejection;
    using sampling::detail::fill_poisson_by_rejection;
    std::vector<count_case> t;
    for (double mean : {10.0, 10.5, 30.0, 1000.0, 1e15})
        t.push_back({"poisson " + std::to_string(mean), [=](uint64_t *s) { return sample_poisson(mean, s); },
                     [=](double *o, int n, int th, uint64_t *s, int len) {
                         fill_poisson_by_rejection(mean, o, n, th, s, len);
                     }});
    for (const auto &params :
         std::vector<std::pair<double, double>>{{20, 0.5}, {1000, 0.99}, {1000, 0.3}, {1e12, 0.5}}) {
        const double trials = params.first, p = params.second;
        t.push_back({"binomial " + std::to_string(trials) + ", " + std::to_string(p),
                     [=](uint64_t *s) { return sample_binomial(trials, p, s); },
                     [=](double *o, int n, int th, uint64_t *s, int len) {
                         fill_binomial_by_rejection(trials, p, o, n, th, s, len);
                     }});
    }
    return t;
}

// The single draws from `start` until `candidates` candidates are used, and
// after each draw d the candidates used so far, used[d] (half the steps).
void draws_until(const count_case &c, uint64_t start, uint64_t candidates, std::vector<double> *draws,
                 std::vector<uint64_t> *used) {
    uint64_t s = start, counted = start, steps = 0;
    used->assign(1, 0);
    draws->clear();
    while (used->back() < candidates) {
        draws->push_back(c.one(&s));
        for (; counted != s; ++steps) sample_unit_uniform(&counted);
        used->push_back(steps / 2);
    }
}

TEST(Fill, CountsByBlocksEqualSequentialDraws) {
    constexpr int block = 256;
    const std::vector<uint64_t> ends = {1, block - 1, block, block + 1, 2 * block, 5 * block + 1};
    const std::vector<int> thread_counts = {1, 2, 3, 0};
    std::vector<double> expected;
    std::vector<uint64_t> used;
    for (const count_case &c : count_cases()) {
        for (uint64_t seed = 0; seed < 200; ++seed) {
            const uint64_t start = seed * 0x9E3779B97F4A7C15u;  // seed 0: the zero state
            draws_until(c, start, ends.back(), &expected, &used);
            for (uint64_t end : ends) {
                // The fewest draws whose candidates reach `end`.
                const int n =
                    static_cast<int>(std::lower_bound(used.begin(), used.end(), end) - used.begin());
                uint64_t seq = start;
                for (int i = 0; i < n; ++i) c.one(&seq);
                for (int threads : thread_counts) {
                    std::vector<double> got(static_cast<size_t>(n) + 1, -1.0);  // one guard element
                    uint64_t s = start;
                    c.fill(got.data(), n, threads, &s, block);
                    const std::string where = c.name + " seed " + std::to_string(seed) +
                                              " n=" + std::to_string(n) +
                                              " threads=" + std::to_string(threads);
                    ASSERT_EQ(s, seq) << where;
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ(stream::bits(got[static_cast<size_t>(i)]),
                                  stream::bits(expected[static_cast<size_t>(i)]))
                            << where << " at " << i;
                    ASSERT_EQ(got.back(), -1.0) << "wrote past the end: " << where;
                }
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

    z = 0, r = 0;  // the t fill's blocks start from the replaced state too
    sample_fill_student_t(5, a.data(), 200000, 4, &z);
    for (double &x : b) x = sample_student_t(5, &r);
    EXPECT_EQ(z, r);
    EXPECT_EQ(a, b);
}

}  // namespace
