// Model runs and quantiles, timed: sample_model on one thread against a plain
// loop on one state, the example's model on every CPU against one thread
// (beside the machine's capacity C from the same run), and array_quantiles
// and array_quantile_interval against std::sort.  Each figure is the median
// of three rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "capacity.h"
#include "examples/project_cost.h"
#include "sampling/sampling.h"

namespace {

using bench::median;
using bench::seconds_since;

// A model of a single draw does little work itself, so the cost of running it through sample_model
// stands out.
double one_normal(void *, uint64_t *s) { return sample_unit_normal(s); }

// Nanoseconds a simulation: the plain loop, then sample_model on one thread.
double plain_ns(model_fn model, std::vector<double> &out) {
    // One state is carried from each simulation to the next, and the results are stored in out as
    // sample_model's are, so both timings include the writes.
    uint64_t s = 2026;
    const auto t0 = std::chrono::steady_clock::now();
    for (double &x : out) x = model(nullptr, &s);
    return seconds_since(t0) * 1e9 / static_cast<double>(out.size());
}

// Wall time divided by the number of simulations, not CPU time per thread: with more threads the
// figure falls, which is what scaling divides to get its speedup. The seed arguments are the same
// on every call, so rounds repeat the same run.
double model_ns(model_fn model, std::vector<double> &out, int threads) {
    const auto t0 = std::chrono::steady_clock::now();
    sample_model(model, nullptr, 2026, 0, out.data(), static_cast<int>(out.size()), threads);
    return seconds_since(t0) * 1e9 / static_cast<double>(out.size());
}

// Alternates the two ways of running within each round, so a change in the machine's load touches
// both. The difference printed is between the medians: 10.0 and 12.5 ns show as +2.5 ns.
void overhead(const char *name, model_fn model, int n) {
    std::vector<double> out(static_cast<size_t>(n));
    std::vector<double> plain, run;
    for (int r = 0; r < 3; ++r) {
        plain.push_back(plain_ns(model, out));
        run.push_back(model_ns(model, out, 1));
    }
    std::printf("%-22s plain loop %7.1f ns   sample_model, 1 thread %7.1f ns   difference %+5.1f ns\n", name,
                median(plain), median(run), median(run) - median(plain));
}

// Five inputs, drawn from one state or each from a label of its own.
double five_draws(void *, uint64_t *s) {
    // The draws and the formula match those of five_inputs, which must be kept in step: the
    // timings are subtracted, so any other difference would be counted as the labels' cost.
    const double hours = sample_to(400, 1500, s), rate = sample_normal_from_90_ci(80, 120, s);
    const double extra = sample_uniform(0, 5000, s), late = sample_unit_uniform(s), risk = sample_normal(0, 1, s);
    return hours * rate + extra + (late > 0.8 ? 15000.0 : 0.0) + risk;
}
// The twin of five_draws, taking the state for each draw from sample_input with labels 0 to 4
// instead of running on with one state.
double five_inputs(void *, sample_simulation *sim) {
    const double hours = sample_to(400, 1500, sample_input(sim, 0));
    const double rate = sample_normal_from_90_ci(80, 120, sample_input(sim, 1));
    const double extra = sample_uniform(0, 5000, sample_input(sim, 2));
    const double late = sample_unit_uniform(sample_input(sim, 3)), risk = sample_normal(0, 1, sample_input(sim, 4));
    return hours * rate + extra + (late > 0.8 ? 15000.0 : 0.0) + risk;
}

// The counterpart of model_ns for models that take a sample_simulation; both give nanoseconds a
// simulation, so their results can be subtracted.
double inputs_ns(input_model_fn model, std::vector<double> &out, int threads) {
    const auto t0 = std::chrono::steady_clock::now();
    sample_model_inputs(model, nullptr, 2026, 0, out.data(), static_cast<int>(out.size()), threads);
    return seconds_since(t0) * 1e9 / static_cast<double>(out.size());
}

// The labelled inputs' cost on one thread, and their scaling.
void labelled(int n) {
    std::vector<double> out(static_cast<size_t>(n));
    std::vector<double> one_state, labels;
    // Five rounds here against three for the scaling below, as the figure wanted is a small
    // difference between two close times.
    for (int r = 0; r < 5; ++r) {
        one_state.push_back(model_ns(five_draws, out, 1));
        labels.push_back(inputs_ns(five_inputs, out, 1));
    }
    std::printf("five inputs, 1 thread: one state %7.1f ns   five labels %7.1f ns   difference %+5.1f ns\n",
                median(one_state), median(labels), median(labels) - median(one_state));
    const int threads = sampling_available_cpus();
    std::vector<double> c, speedup;
    for (int r = 0; r < 3; ++r) {
        c.push_back(bench::measure_capacity(threads).c);
        // Both times are per simulation over the same n, so their quotient is the plain speedup:
        // 200 ns on one thread and 25 ns on all gives 8.
        speedup.push_back(inputs_ns(five_inputs, out, 1) / inputs_ns(five_inputs, out, threads));
    }
    // The last figure is a quotient of medians: a speedup of 8 on a capacity of 10 prints 0.80.
    const double sp = median(speedup), cap = median(c);
    std::printf("five labels, %d simulations on %d threads: speedup %.2f, capacity C %.2f, speedup / C %.2f\n", n,
                threads, sp, cap, sp / cap);
}

// Lets project_total, which draws from a single state, run as a model of labelled inputs by
// handing it the state of label 0 for all its draws.
double project_inputs(void *context, sample_simulation *sim) { return project_total(context, sample_input(sim, 0)); }

// sample_model_until against one run of the size it stops at: what its
// checks cost.
void until(double width, int threads) {
    // The message below spells out P95 and prints width times 100 as a percentage (0.01 shows as
    // 1%), so it has to change along with this target.
    const sample_precision target = {SAMPLING_WATCH_QUANTILE, 0.95, 0.95, width, 1};
    // 2^24 simulations, a buffer of 128 MiB. The stopping size is not known beforehand, so out is
    // sized for the largest run allowed.
    const int limit = 1 << 24;
    std::vector<double> out(static_cast<size_t>(limit));
    std::vector<double> grow, once;
    int done = 0;
    for (int r = 0; r < 5; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        // Must come before the plain run: it sets done, the size at which it stopped, which the
        // call below takes as its count. Both calls use the same model, seed and threads, leaving
        // the way of reaching that size as the difference.
        sample_model_until(project_inputs, nullptr, 2026, &target, 10000, limit, out.data(), &done, threads);
        grow.push_back(seconds_since(t0));
        t0 = std::chrono::steady_clock::now();
        sample_model_inputs(project_inputs, nullptr, 2026, 0, out.data(), done, threads);
        once.push_back(seconds_since(t0));
    }
    // The ratio sets the growing run against the single one, so 110 ms against 100 ms prints
    // 1.100, or 10% spent on getting there in steps.
    std::printf("until the P95 is known to +-%g%%, %d threads: stopped at %d; %.1f ms against one run of that size "
                "%.1f ms: ratio %.3f\n",
                width * 100, threads, done, median(grow) * 1e3, median(once) * 1e3, median(grow) / median(once));
}

// Speedup of the example's model on every CPU. The capacity is measured again in each round, next
// to the two runs it is compared with, because it moves with the load on the machine.
void scaling(int n) {
    const int threads = sampling_available_cpus();
    std::vector<double> out(static_cast<size_t>(n));
    std::vector<double> c, speedup;
    for (int r = 0; r < 3; ++r) {
        c.push_back(bench::measure_capacity(threads).c);
        // The one-thread run and the run on all threads write to the same buffer, which is already
        // allocated and zeroed before the first round.
        const double one = model_ns(project_total, out, 1), all = model_ns(project_total, out, threads);
        speedup.push_back(one / all);
    }
    const double s = median(speedup), cap = median(c);
    std::printf(
        "example model, %d simulations on %d threads: speedup %.2f, capacity C %.2f, speedup / C %.2f\n", n,
        threads, s, cap, s / cap);
}

// Times finding three quantiles against sorting everything. Both work in place on a copy, so data
// keeps its random order for the next round.
void quantiles(int n) {
    std::vector<double> data(static_cast<size_t>(n)), work;
    uint64_t seed = 7;
    // The fixed seed gives the same data for the same n on every run of the program.
    sample_fill_lognormal(0, 1, data.data(), n, 0, &seed);
    const double p[] = {0.05, 0.5, 0.95};
    double q[3];
    std::vector<double> select_s, sort_s;
    for (int r = 0; r < 3; ++r) {
        work = data;
        auto t0 = std::chrono::steady_clock::now();
        array_quantiles(work.data(), n, p, 3, q);
        select_s.push_back(seconds_since(t0));
        // Copied afresh so the sort starts from the original order and not from what
        // array_quantiles left in work. The clock is restarted after the copy, which keeps the
        // copying out of both times.
        work = data;
        t0 = std::chrono::steady_clock::now();
        std::sort(work.begin(), work.end());
        sort_s.push_back(seconds_since(t0));
    }
    std::printf("quantiles 5/50/95%% of %d doubles: array_quantiles %.1f ms, std::sort %.1f ms, ratio %.3f\n",
                n, median(select_s) * 1e3, median(sort_s) * 1e3, median(select_s) / median(sort_s));
}

// The 95% interval of the median and of the 95th percentile (two selections
// each, ranks from the binomial sums) against a sort of the same data.
void quantile_intervals(int n) {
    std::vector<double> data(static_cast<size_t>(n)), work;
    uint64_t seed = 7;
    sample_fill_lognormal(0, 1, data.data(), n, 0, &seed);
    const double ps[] = {0.5, 0.95};
    // interval_s[i] holds the times for ps[i]; the sort has one list, as it serves as the
    // yardstick for both probabilities.
    std::vector<double> interval_s[2], sort_s;
    double low, high, coverage;
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; i < 2; ++i) {
            // Each probability gets its own fresh copy, so the second interval gains nothing from
            // the order the first one left behind.
            work = data;
            const auto t0 = std::chrono::steady_clock::now();
            // The bounds and the coverage are needed only to make the call; the time alone is
            // recorded.
            array_quantile_interval(work.data(), n, ps[i], 0.95, &low, &high, &coverage);
            interval_s[i].push_back(seconds_since(t0));
        }
        work = data;
        const auto t0 = std::chrono::steady_clock::now();
        // Sorted once a round, since a full sort costs the same whichever quantile is wanted.
        std::sort(work.begin(), work.end());
        sort_s.push_back(seconds_since(t0));
    }
    for (int i = 0; i < 2; ++i)
        std::printf("95%% interval of the %g-quantile of %d doubles: array_quantile_interval %.1f ms, "
                    "std::sort %.1f ms, ratio %.3f\n",
                    ps[i], n, median(interval_s[i]) * 1e3, median(sort_s) * 1e3,
                    median(interval_s[i]) / median(sort_s));
}

}  // namespace

int main(int argc, char **argv) {
    std::printf("CPUs available: %d\n", sampling_available_cpus());
    // This option replaces the default benchmarks: two widths, each on one thread and on every
    // CPU, make four reports. The narrower width needs more simulations, so it shows the checks
    // over a longer run.
    if (argc > 1 && std::string(argv[1]) == "--until") {
        for (double w : {0.01, 0.003}) {
            until(w, 1);
            until(w, sampling_available_cpus());
        }
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--inputs") {
        labelled(2000000);
        return 0;
    }
    // The single normal gets four times as many simulations as the example's model, to give so
    // short a model a longer time to measure.
    overhead("one normal", one_normal, 4000000);
    overhead("the example's model", project_total, 1000000);
    scaling(2000000);
    quantiles(10000000);
    quantile_intervals(10000000);
    return 0;
}
