// Runs until precise, timed: sample_model_until for a mean target and for a
// quantile target against one run of the size it stops at, on one thread
// and on every CPU, beside the capacity C measured in the same rounds.
//
// The rounds interleave: each runs the capacity loop, then for every case
// the run until precise and the one run of its final size, one after the
// other, so a busy spell on this shared host weighs on both alike.  Each
// figure is the median over the rounds.  Usage: until_timing [ROUNDS].
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "capacity.h"
#include "examples/project_cost.h"
#include "sampling/sampling.h"

namespace {

using bench::median;
using bench::seconds_since;

double project_inputs(void *context, sample_simulation *sim) {
    return project_total(context, sample_input(sim, 0));
}

struct until_case {
    const char *name;
    sample_precision target;
    int threads;  // 0: every CPU
    std::vector<double> grow, once;
    int done = 0;
};

// One round of a case: the run until precise, then one run of its size.
void time_case(until_case &c, std::vector<double> &out) {
    const int limit = static_cast<int>(out.size());
    auto t0 = std::chrono::steady_clock::now();
    sample_model_until(project_inputs, nullptr, 2026, &c.target, 10000, limit, out.data(), &c.done,
                       c.threads);
    c.grow.push_back(seconds_since(t0));
    t0 = std::chrono::steady_clock::now();
    sample_model_inputs(project_inputs, nullptr, 2026, 0, out.data(), c.done, c.threads);
    c.once.push_back(seconds_since(t0));
}

}  // namespace

int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
    const int cpus = sampling_available_cpus();
    const sample_precision mean = {SAMPLING_WATCH_MEAN, 0.0, 0.95, 0.0005, 1};
    const sample_precision p95 = {SAMPLING_WATCH_QUANTILE, 0.95, 0.95, 0.003, 1};
    std::vector<until_case> cases = {
        {"mean to +-0.05%", mean, 1, {}, {}},
        {"mean to +-0.05%", mean, cpus, {}, {}},
        {"P95 to +-0.3%", p95, 1, {}, {}},
        {"P95 to +-0.3%", p95, cpus, {}, {}},
    };
    std::vector<double> out(size_t{1} << 24), capacity;
    for (int r = 0; r < rounds; ++r) {
        capacity.push_back(bench::measure_capacity(cpus, 5000000).c);
        for (until_case &c : cases) time_case(c, out);
    }
    std::printf("CPUs available: %d, capacity C %.2f (median of %d rounds)\n", cpus, median(capacity),
                rounds);
    for (const until_case &c : cases)
        std::printf("%-16s %2d threads: stopped at %8d; until %8.2f ms, one run %8.2f ms: ratio %.3f\n",
                    c.name, c.threads, c.done, median(c.grow) * 1e3, median(c.once) * 1e3,
                    median(c.grow) / median(c.once));
    return 0;
}
