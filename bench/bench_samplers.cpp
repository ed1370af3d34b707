// Per-draw cost of every sampler, and the fills at 1, 2, 4, ... threads.
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "sampling/sampling.h"

namespace {

// Parameters pass through volatile locals so the compiler cannot fold them.
#define SINGLE_DRAW(name, expr)             \
    void name(benchmark::State &state) {    \
        uint64_t seed = 1000;               \
        volatile double p = 2.5, q = 7.5;   \
        for (auto _ : state) {              \
            const double a = p, b = q;      \
            (void)a, (void)b;               \
            benchmark::DoNotOptimize(expr); \
        }                                   \
    }                                       \
    BENCHMARK(name)

SINGLE_DRAW(unit_uniform, sample_unit_uniform(&seed));
SINGLE_DRAW(unit_normal, sample_unit_normal(&seed));
SINGLE_DRAW(uniform, sample_uniform(a, b, &seed));
SINGLE_DRAW(normal, sample_normal(a, b, &seed));
SINGLE_DRAW(lognormal, sample_lognormal(a, b, &seed));
SINGLE_DRAW(normal_from_90_ci, sample_normal_from_90_ci(a, b, &seed));
SINGLE_DRAW(to, sample_to(a, b, &seed));
SINGLE_DRAW(gamma_2_5, sample_gamma(a, &seed));
SINGLE_DRAW(gamma_0_5, sample_gamma(a - 2.0, &seed));
SINGLE_DRAW(beta, sample_beta(a, b, &seed));
SINGLE_DRAW(laplace, sample_laplace(a, b, &seed));

void array_mean_std(benchmark::State &state) {
    std::vector<double> a(1000000);
    uint64_t seed = 1;
    for (double &x : a) x = sample_unit_normal(&seed);
    for (auto _ : state) {
        benchmark::DoNotOptimize(array_mean(a.data(), 1000000));
        benchmark::DoNotOptimize(array_std(a.data(), 1000000));
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(array_mean_std)->Unit(benchmark::kMillisecond);

constexpr int fill_n = 1000000;

void thread_counts(benchmark::internal::Benchmark *b) {
    const int hw = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int t = 1; t < hw; t *= 2) b->Arg(t);
    b->Arg(hw);
}

#define FILL(name, call)                                      \
    void name(benchmark::State &state) {                      \
        std::vector<double> out(fill_n);                      \
        uint64_t seed = 1000;                                 \
        const int threads = static_cast<int>(state.range(0)); \
        for (auto _ : state) {                                \
            call;                                             \
            benchmark::ClobberMemory();                       \
        }                                                     \
        state.SetItemsProcessed(state.iterations() * fill_n); \
    }                                                         \
    BENCHMARK(name)->Apply(thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime()

FILL(fill_unit_uniform, sample_fill_unit_uniform(out.data(), fill_n, threads, &seed));
FILL(fill_uniform, sample_fill_uniform(-1, 1, out.data(), fill_n, threads, &seed));
FILL(fill_unit_normal, sample_fill_unit_normal(out.data(), fill_n, threads, &seed));
FILL(fill_normal, sample_fill_normal(1, 2, out.data(), fill_n, threads, &seed));
FILL(fill_lognormal, sample_fill_lognormal(0, 1, out.data(), fill_n, threads, &seed));
FILL(fill_normal_from_90_ci, sample_fill_normal_from_90_ci(-1, 1, out.data(), fill_n, threads, &seed));
FILL(fill_to, sample_fill_to(10, 10000, out.data(), fill_n, threads, &seed));
FILL(fill_gamma, sample_fill_gamma(25, out.data(), fill_n, threads, &seed));
FILL(fill_beta, sample_fill_beta(300, 500, out.data(), fill_n, threads, &seed));
FILL(fill_laplace, sample_fill_laplace(40, 60, out.data(), fill_n, threads, &seed));

}  // namespace

BENCHMARK_MAIN();
