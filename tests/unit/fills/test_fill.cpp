// The parallel fills: bit for bit what one thread drawing one value after
// another gives, array and final state, for every thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "fill_cases.h"
#include "lane_cases.h"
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
