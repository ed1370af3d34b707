// Per-draw cost of every sampler, and the fills at 1, 2, 4, ... threads.
// A benchmark names a family of the registry and its parameters; the family
// is looked up at compile time, so each loop calls sample_<name> or
// sample_fill_<name> directly, as a program of its own would.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string_view>
#include <thread>
#include <vector>

#include "sampling/sampling.h"
#include "tests/support/family_registry.h"

namespace {

using sampling::detail::families;

constexpr size_t family_index(std::string_view name) {
    return static_cast<size_t>(&sampling::detail::family_named(name) - families().data());
}

// One draw of family I a iteration.  Parameters pass through volatile
// locals so the compiler cannot fold them.
template <size_t I, typename... P>
void single_draw(benchmark::State &state, P... params) {
    constexpr sampling::detail::family f = families()[I];
    constexpr size_t n = sizeof...(P);
    static_assert(f.arity == static_cast<int>(n), "one value a parameter");
    uint64_t seed = 1000;
    volatile double v[n + 1] = {static_cast<double>(params)...};
    for (auto _ : state) {
        double p[n + 1];
        for (size_t k = 0; k < n; ++k) p[k] = v[k];
        benchmark::DoNotOptimize(f.draw(p, &seed));
    }
}

// The same for a family that takes arrays (discrete), from its params.
template <size_t I>
void single_draw_of(benchmark::State &state, const double *params) {
    constexpr sampling::detail::family f = families()[I];
    uint64_t seed = 1000;
    for (auto _ : state) benchmark::DoNotOptimize(f.draw(params, &seed));
}

#define SINGLE_DRAW(label, family, ...)                                                     \
    void label(benchmark::State &state) {                                                   \
        single_draw<family_index(family)>(state __VA_OPT__(, ) __VA_ARGS__);                \
    }                                                                                       \
    BENCHMARK(label)

SINGLE_DRAW(unit_uniform, "unit_uniform");
SINGLE_DRAW(unit_normal, "unit_normal");
SINGLE_DRAW(uniform, "uniform", 2.5, 7.5);
SINGLE_DRAW(normal, "normal", 2.5, 7.5);
SINGLE_DRAW(lognormal, "lognormal", 2.5, 7.5);
SINGLE_DRAW(normal_from_90_ci, "normal_from_90_ci", 2.5, 7.5);
SINGLE_DRAW(to, "to", 2.5, 7.5);
SINGLE_DRAW(gamma_2_5, "gamma", 2.5);
SINGLE_DRAW(gamma_0_5, "gamma", 0.5);
SINGLE_DRAW(beta, "beta", 2.5, 7.5);
SINGLE_DRAW(laplace, "laplace", 2.5, 7.5);

// The elicited distributions, with the parameters bench_peers gives its
// peers.  Discrete's params (k, the values, the weights) are constants, so
// that its loop calls sample_discrete with k = 4 as a program would.
constexpr double discrete_4[] = {4, 1, 2.5, 7, 12, 0.1, 0.4, 0.3, 0.2};

SINGLE_DRAW(pert_0_2_10, "pert", 0, 2, 10);
SINGLE_DRAW(triangular_0_2_10, "triangular", 0, 2, 10);
void discrete_4_draw(benchmark::State &state) {
    single_draw_of<family_index("discrete")>(state, discrete_4);
}
BENCHMARK(discrete_4_draw)->Name("discrete_4");
SINGLE_DRAW(bernoulli_0_3, "bernoulli", 0.3);
SINGLE_DRAW(exponential_2, "exponential", 2);
SINGLE_DRAW(weibull_1_5_3, "weibull", 1.5, 3);
SINGLE_DRAW(poisson_3, "poisson", 3);
SINGLE_DRAW(poisson_1000, "poisson", 1000);
SINGLE_DRAW(binomial_20_0_3, "binomial", 20, 0.3);
SINGLE_DRAW(binomial_1000_0_3, "binomial", 1000, 0.3);
SINGLE_DRAW(student_t_3, "student_t", 3);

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

// A fill of family I from its params, on state.range(0) threads.
template <size_t I>
void fill_of(benchmark::State &state, const double *params) {
    constexpr sampling::detail::family f = families()[I];
    std::vector<double> out(fill_n);
    uint64_t seed = 1000;
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        f.fill(params, out.data(), fill_n, threads, &seed);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * fill_n);
}

#define FILL(label, family, ...)                                                          \
    void label(benchmark::State &state) {                                                 \
        static const std::vector<double> params = {__VA_ARGS__};                          \
        fill_of<family_index(family)>(state, params.data());                              \
    }                                                                                     \
    BENCHMARK(label)->Apply(thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime()

FILL(fill_unit_uniform, "unit_uniform");
FILL(fill_uniform, "uniform", -1, 1);
FILL(fill_unit_normal, "unit_normal");
FILL(fill_normal, "normal", 1, 2);
FILL(fill_lognormal, "lognormal", 0, 1);
FILL(fill_normal_from_90_ci, "normal_from_90_ci", -1, 1);
FILL(fill_to, "to", 10, 10000);
FILL(fill_gamma, "gamma", 25);
FILL(fill_beta, "beta", 300, 500);
FILL(fill_laplace, "laplace", 40, 60);
FILL(fill_pert, "pert", 0, 5, 10);
FILL(fill_triangular, "triangular", 0, 2, 10);
FILL(fill_exponential, "exponential", 2);
void fill_discrete_4(benchmark::State &state) {
    fill_of<family_index("discrete")>(state, discrete_4);
}
BENCHMARK(fill_discrete_4)->Apply(thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime();
FILL(fill_poisson_3, "poisson", 3);
FILL(fill_poisson_1000, "poisson", 1000);
FILL(fill_binomial_20_0_3, "binomial", 20, 0.3);
FILL(fill_binomial_1000_0_3, "binomial", 1000, 0.3);
FILL(fill_student_t_3, "student_t", 3);

}  // namespace

BENCHMARK_MAIN();
