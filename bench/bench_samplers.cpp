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

// The elicited distributions, with the parameters bench_peers gives its
// peers: three parameters through volatile locals a, b, c.
#define DRAW3(name, x, y, z, expr)            \
    void name(benchmark::State &state) {      \
        uint64_t seed = 1000;                 \
        volatile double p = x, q = y, r = z;  \
        for (auto _ : state) {                \
            const double a = p, b = q, c = r; \
            (void)a, (void)b, (void)c;        \
            benchmark::DoNotOptimize(expr);   \
        }                                     \
    }                                         \
    BENCHMARK(name)

const double discrete_values[] = {1, 2.5, 7, 12}, discrete_weights[] = {0.1, 0.4, 0.3, 0.2};

DRAW3(pert_0_2_10, 0, 2, 10, sample_pert(a, b, c, &seed));
DRAW3(triangular_0_2_10, 0, 2, 10, sample_triangular(a, b, c, &seed));
DRAW3(discrete_4, 0, 0, 0, sample_discrete(discrete_values, discrete_weights, 4, &seed));
DRAW3(bernoulli_0_3, 0.3, 0, 0, sample_bernoulli(a, &seed));
DRAW3(exponential_2, 2, 0, 0, sample_exponential(a, &seed));
DRAW3(weibull_1_5_3, 1.5, 3, 0, sample_weibull(a, b, &seed));
DRAW3(poisson_3, 3, 0, 0, sample_poisson(a, &seed));
DRAW3(poisson_1000, 1000, 0, 0, sample_poisson(a, &seed));
DRAW3(binomial_20_0_3, 20, 0.3, 0, sample_binomial(a, b, &seed));
DRAW3(binomial_1000_0_3, 1000, 0.3, 0, sample_binomial(a, b, &seed));
DRAW3(student_t_3, 3, 0, 0, sample_student_t(a, &seed));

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
FILL(fill_pert, sample_fill_pert(0, 5, 10, out.data(), fill_n, threads, &seed));
FILL(fill_triangular, sample_fill_triangular(0, 2, 10, out.data(), fill_n, threads, &seed));
FILL(fill_exponential, sample_fill_exponential(2, out.data(), fill_n, threads, &seed));
FILL(fill_discrete_4,
     sample_fill_discrete(discrete_values, discrete_weights, 4, out.data(), fill_n, threads, &seed));
FILL(fill_poisson_3, sample_fill_poisson(3, out.data(), fill_n, threads, &seed));
FILL(fill_poisson_1000, sample_fill_poisson(1000, out.data(), fill_n, threads, &seed));
FILL(fill_binomial_20_0_3, sample_fill_binomial(20, 0.3, out.data(), fill_n, threads, &seed));
FILL(fill_binomial_1000_0_3, sample_fill_binomial(1000, 0.3, out.data(), fill_n, threads, &seed));
FILL(fill_student_t_3, sample_fill_student_t(3, out.data(), fill_n, threads, &seed));

}  // namespace

BENCHMARK_MAIN();
