// sensitivity.cpp - sample_sobol: how often its 95% intervals hold the true
// indices (over many small replications of functions whose indices are
// known), and its speedup on every CPU beside the capacity C.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "capacity.h"
#include "sampling/sampling.h"
#include "tests/support/ishigami.h"

namespace {

// f = x0 + 2 x1 + 3 x2 with standard normals: shares 1/14, 4/14, 9/14.
double linear(void *, sample_simulation *sim) {
    double f = 0.0;
    for (uint32_t i = 0; i < 3; ++i) f += (i + 1.0) * sample_unit_normal(sample_input(sim, i));
    return f;
}
// The terms' variances are 1, 4 and 9, which sum to 14. The function has no interactions, so each
// input's first-order and total index are equal, and main passes this one array for both.
const double linear_share[] = {1.0 / 14, 4.0 / 14, 9.0 / 14};

// Both index arrays need three elements, and replications must be above zero because the printed
// figures divide by it.
void coverage(const char *name, input_model_fn model, const double *first, const double *total, int n,
              int replications) {
    int held_first[3] = {0, 0, 0}, held_total[3] = {0, 0, 0};
    double width_first = 0.0, width_total = 0.0;
    for (int r = 0; r < replications; ++r) {
        sample_sensitivity s[3];
        // The seed depends on r alone, so every n and both models run on the same seeds, 1000 to
        // 1399 for 400 replications.
        sample_sobol(model, nullptr, 3, 1000 + static_cast<uint64_t>(r), n, 0, s);
        for (int i = 0; i < 3; ++i) {
            // An index exactly on a bound counts as held.
            held_first[i] += s[i].first_low <= first[i] && first[i] <= s[i].first_high;
            held_total[i] += s[i].total_low <= total[i] && total[i] <= s[i].total_high;
            width_first += s[i].first_high - s[i].first_low;
            width_total += s[i].total_high - s[i].total_low;
        }
    }
    // A double, so the integer counts divide as fractions: 380 held of 400 prints 0.950.
    const double reps = replications;
    std::printf("%-9s n = %5d, %d replications: first-order intervals hold %.3f %.3f %.3f, total %.3f %.3f %.3f"
                " (mean widths %.3f, %.3f)\n",
                name, n, replications, held_first[0] / reps, held_first[1] / reps, held_first[2] / reps,
                held_total[0] / reps, held_total[1] / reps, held_total[2] / reps, width_first / (3 * reps),
                width_total / (3 * reps));
}

// The seed is fixed at 7, so runs that differ only in thread count time the same job; the indices
// are discarded.
double sobol_seconds(int n, int threads) {
    sample_sensitivity s[3];
    const auto t0 = std::chrono::steady_clock::now();
    sample_sobol(ishigami::model, nullptr, 3, 7, n, threads, s);
    return bench::seconds_since(t0);
}

}  // namespace

int main() {
    for (int n : {500, 2000, 8000}) {
        coverage("Ishigami", ishigami::model, ishigami::first, ishigami::total, n, 400);
        coverage("linear", linear, linear_share, linear_share, n, 400);
    }
    const int threads = sampling_available_cpus(), n = 1 << 19;
    std::vector<double> c, one, all;
    // Each round takes capacity and both timings back to back, so they see similar machine load.
    for (int r = 0; r < 3; ++r) {
        c.push_back(bench::measure_capacity(threads).c);
        one.push_back(sobol_seconds(n, 1));
        all.push_back(sobol_seconds(n, threads));
    }
    // A ratio of medians, so the two times may come from different rounds.
    const double speedup = bench::median(one) / bench::median(all), cap = bench::median(c);
    std::printf("sample_sobol, Ishigami, %d rows (%d model calls): 1 thread %.1f ms, %d threads %.1f ms; "
                "speedup %.2f, capacity C %.2f, speedup / C %.2f\n",
                n, 5 * n, bench::median(one) * 1e3, threads, bench::median(all) * 1e3, speedup, cap, speedup / cap);
    return 0;
}
