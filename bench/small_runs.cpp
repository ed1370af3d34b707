// small_runs.cpp - what a fill or a model run costs at every size from 1 to
// 10^7, with threads = 0 (every CPU) against threads = 1, beside the plain
// loop of single draws and the machine's capacity C from the same run.
//
// Each row alternates, round after round, a batch of calls on one thread and
// the same batch on every CPU (and, up to 1000, the plain loop), so a shared
// host's changing load falls on all of them alike; the figures are medians
// over the rounds (of the times, and of the per-round ratios).  A batch
// repeats the call until it lasts about 200 us, so even a call of a few
// draws is timed well above the clock's resolution.  C (bench/capacity.h) is
// measured before, during and after each row; the median is printed.
//
//   small_runs [filter [from]]   only the operations whose name contains
//                                filter, from n = from (a power of 10) up
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "capacity.h"
#include "examples/project_cost.h"
#include "sampling/sampling.h"

namespace {

using bench::median;
using bench::seconds_since;

double one_normal(void *, uint64_t *s) { return sample_unit_normal(s); }

struct operation {
    const char *name;
    // The call on `threads` threads into out[0, n), and the plain loop of the
    // same single draws on one state.
    std::function<void(double *, int, int, uint64_t *)> call;
    std::function<void(double *, int, uint64_t *)> plain;
};

const std::vector<operation> operations = {
    {"fill_normal", [](double *o, int n, int t, uint64_t *s) { sample_fill_normal(1, 2, o, n, t, s); },
     [](double *o, int n, uint64_t *s) {
         for (int i = 0; i < n; ++i) o[i] = sample_normal(1, 2, s);
     }},
    {"fill_beta_3_5", [](double *o, int n, int t, uint64_t *s) { sample_fill_beta(3, 5, o, n, t, s); },
     [](double *o, int n, uint64_t *s) {
         for (int i = 0; i < n; ++i) o[i] = sample_beta(3, 5, s);
     }},
    {"model_one_normal",
     [](double *o, int n, int t, uint64_t *s) { sample_model(one_normal, nullptr, ++*s, 0, o, n, t); },
     [](double *o, int n, uint64_t *s) {
         for (int i = 0; i < n; ++i) o[i] = one_normal(nullptr, s);
     }},
    {"model_example",
     [](double *o, int n, int t, uint64_t *s) { sample_model(project_total, nullptr, ++*s, 0, o, n, t); },
     [](double *o, int n, uint64_t *s) {
         for (int i = 0; i < n; ++i) o[i] = project_total(nullptr, s);
     }},
};

// Seconds for `reps` calls of n values.
double batch_seconds(const operation &op, std::vector<double> &out, int n, int threads, int reps) {
    uint64_t seed = 1000;
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < reps; ++r) {
        if (threads < 0)
            op.plain(out.data(), n, &seed);
        else
            op.call(out.data(), n, threads, &seed);
    }
    return seconds_since(t0);
}

int rounds_for(int n) { return n <= 10000 ? 41 : n <= 100000 ? 21 : n <= 1000000 ? 9 : 5; }

// Calls in a batch: about 200 us of one-thread work, at least one call.
int reps_for(const operation &op, std::vector<double> &out, int n) {
    const double one = std::max(batch_seconds(op, out, n, 1, 1), 1e-9);
    return static_cast<int>(std::clamp(200e-6 / one, 1.0, 100000.0));
}

void row(const operation &op, int n, int cpus) {
    std::vector<double> out(static_cast<size_t>(n));
    const int reps = reps_for(op, out, n), rounds = rounds_for(n);
    const bool with_plain = n <= 1000;
    std::vector<double> c = {bench::measure_capacity(cpus, 5000000).c};
    std::vector<double> t1, t0, plain, ratio, plain_ratio1, plain_ratio0;
    for (int r = 0; r < rounds; ++r) {
        if (r == rounds / 2) c.push_back(bench::measure_capacity(cpus, 5000000).c);
        // Alternate which goes first, so neither always follows the other.
        double a, b;
        if (r % 2 == 0) {
            a = batch_seconds(op, out, n, 1, reps);
            b = batch_seconds(op, out, n, 0, reps);
        } else {
            b = batch_seconds(op, out, n, 0, reps);
            a = batch_seconds(op, out, n, 1, reps);
        }
        t1.push_back(a / reps);
        t0.push_back(b / reps);
        ratio.push_back(b / a);
        if (with_plain) {
            const double p = batch_seconds(op, out, n, -1, reps);
            plain.push_back(p / reps);
            plain_ratio1.push_back(a / p);
            plain_ratio0.push_back(b / p);
        }
    }
    c.push_back(bench::measure_capacity(cpus, 5000000).c);
    const double cap = median(c), r0 = median(ratio);
    std::printf("%-17s %9d %11.2f %11.2f %7.3f %7.2f %6.2f %6.2f", op.name, n, median(t1) * 1e6,
                median(t0) * 1e6, r0, 1.0 / r0, cap, 1.0 / r0 / cap);
    if (with_plain)
        std::printf(" %10.2f %6.2f %6.2f", median(plain) * 1e6, median(plain_ratio1), median(plain_ratio0));
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    const char *filter = argc > 1 ? argv[1] : "";
    const int from = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const int cpus = sampling_available_cpus();
    std::printf(
        "CPUs available: %d; times per call in us (medians); 0/1 = the median per-round ratio;\n"
        "speedup = 1 / (0/1); C on %d threads from the same row; plain = the loop of single draws\n",
        cpus, cpus);
    std::printf("%-17s %9s %11s %11s %7s %7s %6s %6s %10s %6s %6s\n", "operation", "n", "threads=1",
                "threads=0", "0/1", "speedup", "C", "sp/C", "plain", "1/pl", "0/pl");
    for (const operation &op : operations) {
        if (std::strstr(op.name, filter) == nullptr) continue;
        for (int n = 1; n <= 10000000; n *= 10)
            if (n >= from) row(op, n, cpus);
    }
    return 0;
}
