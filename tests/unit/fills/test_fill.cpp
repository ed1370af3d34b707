// The parallel fills: bit for bit what one thread drawing one value after
// another gives, array and final state, for every thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "fill_cases.h"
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
