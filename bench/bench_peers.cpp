// The usual peers, per draw, for comparison with bench_samplers: libstdc++
// <random> with std::mt19937_64 and, when they are installed, GSL and
// Boost.Random.  The peers use other algorithms (the polar method, the
// ziggurat), so these figures compare costs, not streams.
#include <benchmark/benchmark.h>

#include <random>

#if defined(SAMPLING_HAVE_GSL)
#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>
#endif
#if defined(SAMPLING_HAVE_BOOST)
#include <boost/random/gamma_distribution.hpp>
#include <boost/random/mersenne_twister.hpp>
#include <boost/random/normal_distribution.hpp>
#endif

namespace {

template <typename Distribution>
void std_random(benchmark::State &state, Distribution d) {
    std::mt19937_64 engine(1000);
    for (auto _ : state) benchmark::DoNotOptimize(d(engine));
}

void std_normal(benchmark::State &s) { std_random(s, std::normal_distribution<double>(0.0, 1.0)); }
void std_lognormal(benchmark::State &s) { std_random(s, std::lognormal_distribution<double>(0.0, 1.0)); }
void std_gamma_2_5(benchmark::State &s) { std_random(s, std::gamma_distribution<double>(2.5, 1.0)); }
BENCHMARK(std_normal);
BENCHMARK(std_lognormal);
BENCHMARK(std_gamma_2_5);

#if defined(SAMPLING_HAVE_GSL)
template <typename Draw>
void gsl(benchmark::State &state, Draw draw) {
    gsl_rng *r = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(r, 1000);
    for (auto _ : state) benchmark::DoNotOptimize(draw(r));
    gsl_rng_free(r);
}

void gsl_gaussian(benchmark::State &s) {
    gsl(s, [](gsl_rng *r) { return gsl_ran_gaussian(r, 1.0); });
}
void gsl_gaussian_ziggurat(benchmark::State &s) {
    gsl(s, [](gsl_rng *r) { return gsl_ran_gaussian_ziggurat(r, 1.0); });
}
void gsl_lognormal(benchmark::State &s) {
    gsl(s, [](gsl_rng *r) { return gsl_ran_lognormal(r, 0.0, 1.0); });
}
void gsl_gamma_2_5(benchmark::State &s) {
    gsl(s, [](gsl_rng *r) { return gsl_ran_gamma(r, 2.5, 1.0); });
}
void gsl_beta(benchmark::State &s) {
    gsl(s, [](gsl_rng *r) { return gsl_ran_beta(r, 2.5, 7.5); });
}
BENCHMARK(gsl_gaussian);
BENCHMARK(gsl_gaussian_ziggurat);
BENCHMARK(gsl_lognormal);
BENCHMARK(gsl_gamma_2_5);
BENCHMARK(gsl_beta);
#endif

#if defined(SAMPLING_HAVE_BOOST)
template <typename Distribution>
void boost_random(benchmark::State &state, Distribution d) {
    boost::random::mt19937_64 engine(1000);
    for (auto _ : state) benchmark::DoNotOptimize(d(engine));
}

void boost_normal(benchmark::State &s) {
    boost_random(s, boost::random::normal_distribution<double>(0.0, 1.0));
}
void boost_gamma_2_5(benchmark::State &s) {
    boost_random(s, boost::random::gamma_distribution<double>(2.5, 1.0));
}
BENCHMARK(boost_normal);
BENCHMARK(boost_gamma_2_5);
#endif

}  // namespace

BENCHMARK_MAIN();
