// Threads that each own a state draw at the same time and get exactly what
// one thread drawing those sequences in turn gets: the library shares no
// mutable data between calls.  Meant to run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "sampling/sampling.h"

namespace {

double one_of_each(uint64_t *s) {
    static const sampler_fn mix[] = {sample_unit_normal, sample_unit_uniform};
    static const double w[] = {1, 2};
    return sample_uniform(-1, 1, s) + sample_normal(0, 1, s) + sample_lognormal(0, 1, s) +
           sample_normal_from_90_ci(1, 2, s) + sample_to(1, 2, s) + sample_gamma(0.7, s) +
           sample_beta(2, 3, s) + sample_laplace(1, 2, s) + sample_mixture(mix, w, 2, s);
}

std::vector<double> draws(uint64_t seed, int n) {
    std::vector<double> out(static_cast<size_t>(n));
    for (double &x : out) x = one_of_each(&seed);
    uint64_t s = seed;
    std::vector<double> filled(2000);
    sample_fill_beta(30, 40, filled.data(), 2000, 2, &s);  // a fill inside a thread
    out.insert(out.end(), filled.begin(), filled.end());
    return out;
}

TEST(Threads, ConcurrentStatesDrawAsAlone) {
    const int threads = 8, n = 5000;
    std::vector<std::vector<double>> alone, together(threads);
    for (int t = 0; t < threads; ++t) alone.push_back(draws(1000 + static_cast<uint64_t>(t), n));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(
            [&, t] { together[static_cast<size_t>(t)] = draws(1000 + static_cast<uint64_t>(t), n); });
    for (auto &th : pool) th.join();
    EXPECT_EQ(alone, together);
}

}  // namespace
