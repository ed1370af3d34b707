// scaling_counters.h - the counters of a Google Benchmark row that runs the
// same work on one thread and on every CPU, beside the capacity C
// (capacity.h) measured in the same iteration.
#ifndef BENCH_SCALING_COUNTERS_H
#define BENCH_SCALING_COUNTERS_H

#include <benchmark/benchmark.h>

#include <vector>

#include "capacity.h"

namespace bench {

// Each iteration's C, one-thread time and speedup; the row's counters are
// their medians: t1_ms, speedup, C, speedup/C and the thread count.
struct scaling_rounds {
    std::vector<double> t1s, speedups, capacities;

    void add(double c, double t1, double t_all) {
        capacities.push_back(c);
        t1s.push_back(t1);
        speedups.push_back(t1 / t_all);
    }

    void report(benchmark::State &state, int threads) const {
        const double speedup = median(speedups), c = median(capacities);
        state.counters["t1_ms"] = median(t1s) * 1e3;
        state.counters["speedup"] = speedup;
        state.counters["C"] = c;
        state.counters["speedup/C"] = speedup / c;
        state.counters["threads"] = threads;
    }
};

}  // namespace bench

#endif
