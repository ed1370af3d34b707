// capacity.h - how many cores' worth of work this machine gives right now.
//
// Shared hosts give fewer than nproc: the same libm-bound loop on every
// thread runs slower per thread than on one.  Capacity C = threads * t1 /
// t_all, where t1 is one thread's time for the loop and t_all the time for
// `threads` threads each running it.  Every speedup is reported beside a C
// measured in the same run.
#ifndef BENCH_CAPACITY_H
#define BENCH_CAPACITY_H

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace bench {

inline double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The loop: a xorshift feeding sin(2 pi u) * sqrt(-2 ln u), `rounds` times.
inline double libm_loop(uint64_t x, long rounds) {
    double sum = 0.0;
    for (long i = 0; i < rounds; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const double u = static_cast<double>(x >> 11) * 0x1p-53 + 0x1p-54;
        sum += std::sin(6.283185307179586 * u) * std::sqrt(-2.0 * std::log(u));
    }
    return sum;
}

// Seconds for `threads` threads each running the loop.
inline double libm_seconds(int threads, long rounds) {
    std::vector<double> sums(static_cast<size_t>(threads));
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&sums, t, rounds] {
            sums[static_cast<size_t>(t)] = libm_loop(1000u + static_cast<uint64_t>(t), rounds);
        });
    for (auto &th : pool) th.join();
    return seconds_since(t0);
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct capacity {
    double t1, t_all, c;
};

// One measurement of C on `threads` threads.
inline capacity measure_capacity(int threads, long rounds = 20000000) {
    const double t1 = libm_seconds(1, rounds), t_all = libm_seconds(threads, rounds);
    return {t1, t_all, threads * t1 / t_all};
}

}  // namespace bench

#endif
