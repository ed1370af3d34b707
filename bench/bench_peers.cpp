// The usual peers, per draw, for comparison with bench_samplers: libstdc++
// <random> with std::mt19937_64 and, when they are installed, GSL and
// Boost.Random.  The peers use other algorithms (the polar method, the
// ziggurat), so these figures compare costs, not streams.  The fills at the
// end put the library's fills beside the peers filling an array of the same
// length in a loop, on one thread, in one process.
#include <benchmark/benchmark.h>

#include <iterator>
#include <random>
#include <vector>

#include "sampling/sampling.h"

#if defined(SAMPLING_HAVE_GSL)
#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>
#endif
#if defined(SAMPLING_HAVE_BOOST)
#include <boost/random/bernoulli_distribution.hpp>
#include <boost/random/beta_distribution.hpp>
#include <boost/random/binomial_distribution.hpp>
#include <boost/random/discrete_distribution.hpp>
#include <boost/random/exponential_distribution.hpp>
#include <boost/random/gamma_distribution.hpp>
#include <boost/random/lognormal_distribution.hpp>
#include <boost/random/mersenne_twister.hpp>
#include <boost/random/normal_distribution.hpp>
#include <boost/random/poisson_distribution.hpp>
#include <boost/random/student_t_distribution.hpp>
#include <boost/random/triangle_distribution.hpp>
#include <boost/random/uniform_01.hpp>
#include <boost/random/weibull_distribution.hpp>
#endif

namespace {

// Shared loop for a libstdc++ distribution. The engine is built and seeded before the loop, so
// neither is timed, and every call of the benchmark function starts the same stream from 1000. The
// distribution comes by value and lives through the whole loop, so what it keeps between draws
// carries over: the normal makes values in pairs and hands out the second on the next call, and
// the figure averages a dear call and a cheap one.
template <typename Distribution>
void std_random(benchmark::State &state, Distribution d) {
    std::mt19937_64 engine(1000);
    for (auto _ : state) benchmark::DoNotOptimize(d(engine));
}

void std_normal(benchmark::State &s) { std_random(s, std::normal_distribution<double>(0.0, 1.0)); }
void std_lognormal(benchmark::State &s) { std_random(s, std::lognormal_distribution<double>(0.0, 1.0)); }
void std_gamma_2_5(benchmark::State &s) { std_random(s, std::gamma_distribution<double>(2.5, 1.0)); }
// Registration happens during static initialisation, under the function's own name, which is also
// what --benchmark_filter matches.
BENCHMARK(std_normal);
BENCHMARK(std_lognormal);
BENCHMARK(std_gamma_2_5);

// The elicited distributions with bench_samplers' parameters.  The peers'
// distribution objects are built once, outside the loop (they keep their
// setup and tables); a draw of sampling makes its setup every call.
const double discrete_values[] = {1, 2.5, 7, 12}, discrete_weights[] = {0.1, 0.4, 0.3, 0.2};

// PERT(0, 2, 10) = 10 beta(1.8, 4.2); <random> has no beta: two gammas.
void std_pert_0_2_10(benchmark::State &state) {
    // Written out rather than passed to std_random, because each draw combines two distributions
    // fed by one engine.
    std::mt19937_64 engine(1000);
    // The shapes follow from the PERT's minimum 0, mode 2 and maximum 10: 1 + 4 * (2 - 0) / 10 =
    // 1.8 and 1 + 4 * (10 - 2) / 10 = 4.2. Both gammas need the same scale for their ratio to be a
    // beta.
    std::gamma_distribution<double> x(1.8, 1.0), y(4.2, 1.0);
    for (auto _ : state) {
        // The same g has to stand above and below the division; a second draw of x there would no
        // longer give a beta, and the ratio could pass 1.
        const double g = x(engine);
        benchmark::DoNotOptimize(10.0 * (g / (g + y(engine))));
    }
}
void std_triangular_0_2_10(benchmark::State &s) {
    // The density rises from 0 at 0 to its peak at 2 and falls to 0 at 10. Only the ratios matter,
    // as the distribution normalises them: the area here is 10 * 1 / 2 = 5, so the true peak is
    // 0.2. Both arrays need the same length, since only the end of `at` is passed.
    const double at[] = {0, 2, 10}, density[] = {0, 1, 0};
    std_random(s,
               std::piecewise_linear_distribution<double>(std::begin(at), std::end(at), std::begin(density)));
}
void std_discrete_4(benchmark::State &state) {
    std::mt19937_64 engine(1000);
    std::discrete_distribution<int> d(std::begin(discrete_weights), std::end(discrete_weights));
    // The distribution yields an index from 0 to 3, so looking up the value is part of the timed
    // draw.
    for (auto _ : state) benchmark::DoNotOptimize(discrete_values[d(engine)]);
}
void std_bernoulli_0_3(benchmark::State &s) { std_random(s, std::bernoulli_distribution(0.3)); }
// The parameter is the rate, so the mean is 1 / 2 = 0.5.
void std_exponential_2(benchmark::State &s) { std_random(s, std::exponential_distribution<double>(2.0)); }
// Shape first, then scale.
void std_weibull_1_5_3(benchmark::State &s) { std_random(s, std::weibull_distribution<double>(1.5, 3.0)); }
// Means 3 and 1000 are both timed because libstdc++ uses different methods for small and large
// means; the two binomials, with means 20 * 0.3 = 6 and 1000 * 0.3 = 300, differ likewise.
void std_poisson_3(benchmark::State &s) { std_random(s, std::poisson_distribution<long>(3.0)); }
void std_poisson_1000(benchmark::State &s) { std_random(s, std::poisson_distribution<long>(1000.0)); }
void std_binomial_20_0_3(benchmark::State &s) { std_random(s, std::binomial_distribution<long>(20, 0.3)); }
void std_binomial_1000_0_3(benchmark::State &s) {
    std_random(s, std::binomial_distribution<long>(1000, 0.3));
}
void std_student_t_3(benchmark::State &s) { std_random(s, std::student_t_distribution<double>(3.0)); }
BENCHMARK(std_pert_0_2_10);
BENCHMARK(std_triangular_0_2_10);
BENCHMARK(std_discrete_4);
BENCHMARK(std_bernoulli_0_3);
BENCHMARK(std_exponential_2);
BENCHMARK(std_weibull_1_5_3);
BENCHMARK(std_poisson_3);
BENCHMARK(std_poisson_1000);
BENCHMARK(std_binomial_20_0_3);
BENCHMARK(std_binomial_1000_0_3);
BENCHMARK(std_student_t_3);

#if defined(SAMPLING_HAVE_GSL)
// Shared loop for GSL. It owns the generator: allocated and seeded before the loop, lent to `draw`
// as a pointer, and freed after the last iteration, so `draw` must not keep or free it. The result
// type follows the callable, double for the continuous draws and unsigned int for the counts.
template <typename Draw>
void gsl(benchmark::State &state, Draw draw) {
    gsl_rng *r = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_rng_set(r, 1000);
    for (auto _ : state) benchmark::DoNotOptimize(draw(r));
    gsl_rng_free(r);
}

// The argument is the standard deviation; the mean is 0. This function makes a polar pair and
// throws one value away, so each draw bears the full cost, unlike std_normal.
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

// The shapes are those worked out for std_pert_0_2_10; the factor 10 stretches the beta from (0,
// 1) to (0, 10).
void gsl_pert_0_2_10(benchmark::State &s) {
    gsl(s, [](gsl_rng *r) { return 10.0 * gsl_ran_beta(r, 1.8, 4.2); });
}
// GSL's discrete draw needs its table (Walker's alias method) made first.
void gsl_discrete_4(benchmark::State &s) {
    // The 4 must equal the length of discrete_weights. The table is built before the timed loop
    // and may be freed only after gsl() returns, since the lambda holds just the pointer.
    gsl_ran_discrete_t *table = gsl_ran_discrete_preproc(4, discrete_weights);
    gsl(s, [table](gsl_rng *r) { return discrete_values[gsl_ran_discrete(r, table)]; });
    gsl_ran_discrete_free(table);
}
void gsl_bernoulli_0_3(benchmark::State &s) {
    gsl(s, [](gsl_rng *r) { return gsl_ran_bernoulli(r, 0.3); });
}
void gsl_exponential_2(benchmark::State &s) {
    gsl(s, [](gsl_rng *r) { return gsl_ran_exponential(r, 0.5); });  // GSL takes the mean
}
void gsl_weibull_1_5_3(benchmark::State &s) {
    gsl(s, [](gsl_rng *r) { return gsl_ran_weibull(r, 3.0, 1.5); });  // scale, then shape
}
void gsl_poisson_3(benchmark::State &s) {
    gsl(s, [](gsl_rng *r) { return gsl_ran_poisson(r, 3.0); });
}
void gsl_poisson_1000(benchmark::State &s) {
    gsl(s, [](gsl_rng *r) { return gsl_ran_poisson(r, 1000.0); });
}
void gsl_binomial_20_0_3(benchmark::State &s) {
    // GSL takes the probability before the number of trials, the reverse of the <random> and Boost
    // constructors.
    gsl(s, [](gsl_rng *r) { return gsl_ran_binomial(r, 0.3, 20); });
}
void gsl_binomial_1000_0_3(benchmark::State &s) {
    gsl(s, [](gsl_rng *r) { return gsl_ran_binomial(r, 0.3, 1000); });
}
void gsl_student_t_3(benchmark::State &s) {
    gsl(s, [](gsl_rng *r) { return gsl_ran_tdist(r, 3.0); });
}
BENCHMARK(gsl_pert_0_2_10);
BENCHMARK(gsl_discrete_4);
BENCHMARK(gsl_bernoulli_0_3);
BENCHMARK(gsl_exponential_2);
BENCHMARK(gsl_weibull_1_5_3);
BENCHMARK(gsl_poisson_3);
BENCHMARK(gsl_poisson_1000);
BENCHMARK(gsl_binomial_20_0_3);
BENCHMARK(gsl_binomial_1000_0_3);
BENCHMARK(gsl_student_t_3);
#endif

#if defined(SAMPLING_HAVE_BOOST)
// Counterpart of std_random with Boost's engine of the same kind and seed, so a difference between
// the two rows comes mainly from the distribution code.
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

void boost_pert_0_2_10(benchmark::State &state) {
    boost::random::mt19937_64 engine(1000);
    boost::random::beta_distribution<double> d(1.8, 4.2);
    for (auto _ : state) benchmark::DoNotOptimize(10.0 * d(engine));
}
void boost_triangular_0_2_10(benchmark::State &s) {
    // Minimum, mode, maximum.
    boost_random(s, boost::random::triangle_distribution<double>(0.0, 2.0, 10.0));
}
void boost_discrete_4(benchmark::State &state) {
    boost::random::mt19937_64 engine(1000);
    boost::random::discrete_distribution<int> d(std::begin(discrete_weights), std::end(discrete_weights));
    for (auto _ : state) benchmark::DoNotOptimize(discrete_values[d(engine)]);
}
void boost_bernoulli_0_3(benchmark::State &s) {
    boost_random(s, boost::random::bernoulli_distribution<>(0.3));
}
void boost_exponential_2(benchmark::State &s) {
    // The rate, as in <random>, where GSL takes the mean.
    boost_random(s, boost::random::exponential_distribution<double>(2.0));
}
void boost_weibull_1_5_3(benchmark::State &s) {
    boost_random(s, boost::random::weibull_distribution<double>(1.5, 3.0));
}
void boost_poisson_3(benchmark::State &s) { boost_random(s, boost::random::poisson_distribution<long>(3.0)); }
void boost_poisson_1000(benchmark::State &s) {
    boost_random(s, boost::random::poisson_distribution<long>(1000.0));
}
void boost_binomial_20_0_3(benchmark::State &s) {
    boost_random(s, boost::random::binomial_distribution<long>(20, 0.3));
}
void boost_binomial_1000_0_3(benchmark::State &s) {
    boost_random(s, boost::random::binomial_distribution<long>(1000, 0.3));
}
void boost_student_t_3(benchmark::State &s) {
    boost_random(s, boost::random::student_t_distribution<double>(3.0));
}
BENCHMARK(boost_pert_0_2_10);
BENCHMARK(boost_triangular_0_2_10);
BENCHMARK(boost_discrete_4);
BENCHMARK(boost_bernoulli_0_3);
BENCHMARK(boost_exponential_2);
BENCHMARK(boost_weibull_1_5_3);
BENCHMARK(boost_poisson_3);
BENCHMARK(boost_poisson_1000);
BENCHMARK(boost_binomial_20_0_3);
BENCHMARK(boost_binomial_1000_0_3);
BENCHMARK(boost_student_t_3);

// Filling an array of `range(0)` values, one thread.
void boost_fill(benchmark::State &state, auto d) {
    // One engine serves all iterations, so each pass fills the array with new draws.
    boost::random::mt19937_64 engine(1000);
    // Allocated and zeroed before timing, so the loop measures neither the allocation nor the
    // first touch of its pages.
    std::vector<double> out(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        for (double &x : out) x = d(engine);
        // Lets the buffer's address escape, so the compiler can't drop the stores as unused.
        benchmark::DoNotOptimize(out.data());
    }
    // Turns the time of a whole fill into a rate per value: 50 iterations at length 10000 count as
    // 500000 items. Rows of different lengths can then be compared.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void fill_boost_uniform_01(benchmark::State &s) { boost_fill(s, boost::random::uniform_01<double>()); }
void fill_boost_normal(benchmark::State &s) { boost_fill(s, boost::random::normal_distribution<double>()); }
void fill_boost_lognormal(benchmark::State &s) {
    boost_fill(s, boost::random::lognormal_distribution<double>(0.0, 1.0));
}
BENCHMARK(fill_boost_uniform_01)->Arg(10000)->Arg(1000000);
// As doubles these are 80 KB, 8 MB and 80 MB, so the longer rows also show the cost of writing to
// memory.
BENCHMARK(fill_boost_normal)->Arg(10000)->Arg(1000000)->Arg(10000000);
BENCHMARK(fill_boost_lognormal)->Arg(10000)->Arg(1000000)->Arg(10000000);
#endif

// The library's side of boost_fill, with the same buffer handling and item count. `fill` gets the
// whole array in one call instead of a call per value, and the seed is declared outside the loop,
// so one variable serves every iteration. The length is cast to int, so an Arg must not exceed
// 2147483647.
void sampling_fill(benchmark::State &state, auto fill) {
    uint64_t seed = 1000;
    std::vector<double> out(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        fill(out.data(), static_cast<int>(out.size()), &seed);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void fill_sampling_unit_uniform(benchmark::State &s) {
    // The 1 before the seed is the thread count, which keeps the row comparable with Boost's
    // single-threaded loop.
    sampling_fill(s, [](double *out, int n, uint64_t *seed) { sample_fill_unit_uniform(out, n, 1, seed); });
}
void fill_sampling_unit_normal(benchmark::State &s) {
    sampling_fill(s, [](double *out, int n, uint64_t *seed) { sample_fill_unit_normal(out, n, 1, seed); });
}
void fill_sampling_lognormal(benchmark::State &s) {
    sampling_fill(
        s, [](double *out, int n, uint64_t *seed) { sample_fill_lognormal(0.0, 1.0, out, n, 1, seed); });
}
// No Boost row matches this one; compare it with the library's other fills.
void fill_sampling_to(benchmark::State &s) {
    sampling_fill(s, [](double *out, int n, uint64_t *seed) { sample_fill_to(1.0, 10.0, out, n, 1, seed); });
}
// Keep these lengths equal to those of the fill_boost rows, or the pairs no longer compare.
BENCHMARK(fill_sampling_unit_uniform)->Arg(10000)->Arg(1000000);
BENCHMARK(fill_sampling_unit_normal)->Arg(10000)->Arg(1000000)->Arg(10000000);
BENCHMARK(fill_sampling_lognormal)->Arg(10000)->Arg(1000000)->Arg(10000000);
BENCHMARK(fill_sampling_to)->Arg(10000)->Arg(1000000)->Arg(10000000);

}  // namespace

// Expands to main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
