// The library's log, exp, sin and pow beside the system's libm, per call, on
// the inputs the samplers give them (random, so branches inside a function
// meet them as the draws do).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "sampling/math/math.h"

namespace {

constexpr int inputs = 1 << 16;  // 512 KB: in L2, too many for a branch predictor to learn

// Unit values in (0, 1] from a xorshift, as the draws make them.
std::vector<double> units() {
    std::vector<double> u(inputs);
    uint64_t s = 88172645463325252u;
    for (double &x : u) {
        s ^= s << 13, s ^= s >> 7, s ^= s << 17;
        x = static_cast<double>(s >> 11) * 0x1p-53 + 0x1p-54;
    }
    return u;
}

template <typename F>
void run(benchmark::State &state, const std::vector<double> &x, F f) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(x[i]));
        i = (i + 1) % inputs;
    }
}

const std::vector<double> u = units();
std::vector<double> scaled(double a, double b) {
    std::vector<double> v = u;
    for (double &x : v) x = a + (b - a) * x;
    return v;
}
const std::vector<double> angles = scaled(0.0, 6.283185307179586);
const std::vector<double> normals = scaled(-5.0, 5.0);

void log_own(benchmark::State &s) { run(s, u, [](double x) { return sampling::math::log(x); }); }
void log_libm(benchmark::State &s) { run(s, u, [](double x) { return std::log(x); }); }
void sin_own(benchmark::State &s) { run(s, angles, [](double x) { return sampling::math::sin(x); }); }
void sin_libm(benchmark::State &s) { run(s, angles, [](double x) { return std::sin(x); }); }
void exp_own(benchmark::State &s) { run(s, normals, [](double x) { return sampling::math::exp(x); }); }
void exp_libm(benchmark::State &s) { run(s, normals, [](double x) { return std::exp(x); }); }
// The gamma boost: u^(1/alpha), alpha = 0.5 (read through a volatile, so the
// compiler cannot turn the power into a product).
volatile double boost_exponent = 2.0;
void pow_own(benchmark::State &s) {
    const double y = boost_exponent;
    run(s, u, [y](double x) { return sampling::math::pow(x, y); });
}
void pow_libm(benchmark::State &s) {
    const double y = boost_exponent;
    run(s, u, [y](double x) { return std::pow(x, y); });
}

BENCHMARK(log_own);
BENCHMARK(log_libm);
BENCHMARK(sin_own);
BENCHMARK(sin_libm);
BENCHMARK(exp_own);
BENCHMARK(exp_libm);
BENCHMARK(pow_own);
BENCHMARK(pow_libm);

}  // namespace

BENCHMARK_MAIN();
