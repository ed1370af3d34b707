// Planned and correlated inputs, timed on one thread, and the planned runs
// on every CPU against one thread beside the machine's capacity C
// (capacity.h) measured in the same iterations.
//
//   input/<family>/<plan>: a run of one input drawn by sample_input_dist
//     under the plan, against dist_quantile alone at the coordinates the
//     plan gives (read back through the unit uniform, whose quantile is the
//     identity).  extra_ns is what the run, the plan and sample_input_dist
//     add to the quantile, a simulation.  The unit uniform's row is the
//     plan's whole cost; its random-plan row that of a plain run.
//   correlation/<plan>: five labels (uniform and triangular) with the
//     five-label correlation against the same labels independent, under the
//     same plan.  Under the random plan the independent labels draw by
//     dist_sample and the correlated ones by their quantiles, so that row's
//     extra holds the two methods' difference too (small for these).
//   scaling/<plan>[_correlated]: the five labels' run on every CPU against
//     one thread: t1_ms, speedup, C and speedup / C, the run's size chosen
//     for about half a second on one thread (`simulations`).
//
// The two sides of a comparison are timed back to back in every iteration,
// so that the host's drift falls on both.  Medians over repetitions:
//   plans --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "capacity.h"
#include "cpu_flags.h"
#include "sampling/sampling.h"
#include "scaling_counters.h"

namespace {

constexpr uint64_t seed = 2026;
constexpr int latin_block = 1024;  // the Latin plan's block size N
constexpr int one_thread_runs = 1 << 16;
constexpr double scaling_seconds = 0.5;  // a scaling row's run on one thread

struct plan_kind {
    const char *name;
    int plan;
};
constexpr plan_kind plans[] = {
    {"random", SAMPLING_PLAN_RANDOM}, {"latin", SAMPLING_PLAN_LATIN}, {"sobol", SAMPLING_PLAN_SOBOL}};

struct family {
    const char *name;
    sampling_dist d;
};

// The families of the input rows.
const std::vector<family> &families() {
    static const std::vector<family> all = {{"unit_uniform", dist_unit_uniform()},
                                            {"normal", dist_normal(0, 1)},
                                            {"lognormal", dist_lognormal(0, 1)},
                                            {"gamma_2.5", dist_gamma(2.5)},
                                            {"triangular_0_2_10", dist_triangular(0, 2, 10)}};
    return all;
}

// The five labels' distributions, label i drawing dists[i]: the model's
// context.  Their quantiles are cheap (uniform and triangular), so that
// the correlation's cost stands out of what both sides pay.
const std::vector<sampling_dist> &five_dists() {
    static const std::vector<sampling_dist> dists = {dist_unit_uniform(), dist_triangular(0, 2, 10),
                                                     dist_uniform(0, 5000), dist_triangular(1, 3, 4),
                                                     dist_uniform(-1, 1)};
    return dists;
}

// The five labels' rank correlations (their normal scores' correlation is
// positive definite, its smallest eigenvalue about 0.33).
constexpr uint32_t five_labels[] = {0, 1, 2, 3, 4};
constexpr double five_rank_correlations[] = {1.0,  0.6, 0.3, 0.0, -0.2,  //
                                             0.6,  1.0, 0.4, 0.1, 0.0,   //
                                             0.3,  0.4, 1.0, 0.2, 0.1,   //
                                             0.0,  0.1, 0.2, 1.0, 0.5,   //
                                             -0.2, 0.0, 0.1, 0.5, 1.0};
sample_correlation *five_correlated = nullptr;  // made in main; NULL when it could not be

double one_input(void *context, sample_simulation *sim) {
    return sample_input_dist(sim, 0, static_cast<const sampling_dist *>(context));
}

double five_inputs(void *context, sample_simulation *sim) {
    const auto &dists = *static_cast<const std::vector<sampling_dist> *>(context);
    double sum = 0.0;
    for (uint32_t label = 0; label < dists.size(); ++label)
        sum += sample_input_dist(sim, label, &dists[label]);
    return sum;
}

sample_run make_run(sample_input_model_fn model, const void *context, int plan,
                    const sample_correlation *correlation, int threads) {
    sample_run run;
    sample_run_init(&run);
    run.model = model;
    run.context = const_cast<void *>(context);  // the models only read it
    run.seed = seed;
    run.plan = plan;
    run.plan_size = latin_block;
    run.correlation = correlation;
    run.threads = threads;
    return run;
}

// Seconds for the run into out; NaN when it failed.
double timed_run(const sample_run &run, std::vector<double> &out) {
    const auto t0 = std::chrono::steady_clock::now();
    const int status = sample_run_model(&run, out.data(), static_cast<int>(out.size()));
    const double seconds = bench::seconds_since(t0);
    return status == SAMPLING_OK ? seconds : std::nan("");
}

// Seconds for one_thread_runs simulations of one side of a comparison;
// NaN when it failed.
using timed_side = std::function<double()>;

// Two sides timed back to back each iteration (the second the iteration's
// time); their nanoseconds a simulation as counters `first`, `second` and
// extra_ns = second - first.
void paired(benchmark::State &state, const timed_side &a, const char *first, const timed_side &b,
            const char *second) {
    double a_seconds = 0.0, b_seconds = 0.0;
    for (auto _ : state) {
        const double ta = a(), tb = b();
        if (std::isnan(ta) || std::isnan(tb)) {
            state.SkipWithError("the run failed");
            return;
        }
        state.SetIterationTime(tb);
        a_seconds += ta;
        b_seconds += tb;
    }
    const double per = 1e9 / (static_cast<double>(state.iterations()) * one_thread_runs);
    state.counters[first] = a_seconds * per;
    state.counters[second] = b_seconds * per;
    state.counters["extra_ns"] = (b_seconds - a_seconds) * per;
}

void input_vs_quantile(benchmark::State &state, const sampling_dist &d, int plan) {
    std::vector<double> u(one_thread_runs), values(one_thread_runs), out(one_thread_runs);
    const sampling_dist unit = dist_unit_uniform();
    const sample_run coordinates = make_run(one_input, &unit, plan, nullptr, 1);
    if (sample_run_model(&coordinates, u.data(), one_thread_runs) != SAMPLING_OK) {
        state.SkipWithError("the coordinates' run failed");
        return;
    }
    const sample_run run = make_run(one_input, &d, plan, nullptr, 1);
    const timed_side quantiles = [&d, &u, &values] {
        const auto t0 = std::chrono::steady_clock::now();
        for (size_t j = 0; j < u.size(); ++j) values[j] = dist_quantile(&d, u[j]);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
        return bench::seconds_since(t0);
    };
    paired(
        state, quantiles, "quantile_ns", [&run, &out] { return timed_run(run, out); }, "run_ns");
}

// Simulations for about scaling_seconds on one thread, from a short run:
// every row then gives its threads the same time's worth of work.
int scaling_size(const sample_run &one) {
    std::vector<double> out(1 << 12);
    timed_run(one, out);  // the tables and pages touched once
    const double per_simulation = timed_run(one, out) / static_cast<double>(out.size());
    const double n = std::clamp(scaling_seconds / per_simulation, 0x1p14, 0x1p22);
    return static_cast<int>(n) / 4096 * 4096;
}

// Each iteration: C on every CPU, the run on one thread, then on every CPU
// (the iteration's time).  The counters are the medians of the rounds.
void scaling(benchmark::State &state, int plan, const sample_correlation *correlation) {
    const std::vector<sampling_dist> &dists = five_dists();
    const int cpus = sampling_available_cpus();
    const sample_run one = make_run(five_inputs, &dists, plan, correlation, 1);
    const sample_run all = make_run(five_inputs, &dists, plan, correlation, cpus);
    const int n = scaling_size(one);
    std::vector<double> out(static_cast<size_t>(n));
    bench::scaling_rounds rounds;
    for (auto _ : state) {
        const double c = bench::measure_capacity(cpus, 5000000).c;
        const double t1 = timed_run(one, out), t_all = timed_run(all, out);
        if (std::isnan(t1) || std::isnan(t_all)) {
            state.SkipWithError("the run failed");
            return;
        }
        state.SetIterationTime(t_all);
        rounds.add(c, t1, t_all);
    }
    rounds.report(state, cpus);
    state.counters["simulations"] = n;
}

void add_input_rows() {
    for (const family &f : families())
        for (const plan_kind &p : plans) {
            // Only the unit uniform's plain run draws what its quantile gives.
            if (p.plan == SAMPLING_PLAN_RANDOM && f.d.family != dist_unit_uniform().family) continue;
            const sampling_dist d = f.d;
            const int plan = p.plan;
            benchmark::RegisterBenchmark((std::string("input/") + f.name + "/" + p.name).c_str(),
                                         [d, plan](benchmark::State &s) { input_vs_quantile(s, d, plan); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
}

// False, with the row skipped, when the correlation could not be made.
bool have_correlation(benchmark::State &state) {
    if (five_correlated == nullptr) state.SkipWithError("the correlation could not be made");
    return five_correlated != nullptr;
}

void correlated_vs_independent(benchmark::State &state, int plan) {
    if (!have_correlation(state)) return;
    std::vector<double> out(one_thread_runs);
    const sample_run independent = make_run(five_inputs, &five_dists(), plan, nullptr, 1);
    const sample_run correlated = make_run(five_inputs, &five_dists(), plan, five_correlated, 1);
    paired(
        state, [&independent, &out] { return timed_run(independent, out); }, "independent_ns",
        [&correlated, &out] { return timed_run(correlated, out); }, "correlated_ns");
}

void add_correlation_rows() {
    for (const plan_kind &p : plans) {
        const int plan = p.plan;
        benchmark::RegisterBenchmark((std::string("correlation/") + p.name).c_str(),
                                     [plan](benchmark::State &s) { correlated_vs_independent(s, plan); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

void add_scaling_rows() {
    for (const bool correlated : {false, true})
        for (const plan_kind &p : plans) {
            const int plan = p.plan;
            benchmark::RegisterBenchmark(
                (std::string("scaling/") + p.name + (correlated ? "_correlated" : "")).c_str(),
                [plan, correlated](benchmark::State &s) {
                    if (!correlated || have_correlation(s))
                        scaling(s, plan, correlated ? five_correlated : nullptr);
                })
                ->Iterations(5)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
}

}  // namespace

int main(int argc, char **argv) {
    const int made = sample_correlation_create(5, five_labels, five_rank_correlations, &five_correlated);
    add_input_rows();
    add_correlation_rows();
    add_scaling_rows();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::AddCustomContext("sampling_available_cpus", std::to_string(sampling_available_cpus()));
    benchmark::AddCustomContext("vector_flags", bench::vector_flags());
    benchmark::AddCustomContext("correlation", made == SAMPLING_OK ? "made" : sampling_status_name(made));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sample_correlation_free(five_correlated);
    return 0;
}
