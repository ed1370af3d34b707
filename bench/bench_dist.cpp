// The distributions' quantile and cdf per call on one thread, beside
// Boost.Math's on the same points in the same run (when its headers are
// installed), and their array forms on every CPU against one thread beside
// the machine's capacity C (capacity.h) measured in the same iterations.
//
// Boost.Math runs twice: with double arithmetic inside (promote_double
// off), and with its default promotion of double to long double.  Its
// Poisson quantile rounds up to a whole count (the smallest count whose cdf
// reaches p, as the library's).  Each peer row's counter max_rel_diff is
// the largest relative difference from the library's results over the
// points.
//
//   bench_dist [Google Benchmark options]    e.g. --benchmark_filter=array
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "capacity.h"
#include "sampling/sampling.h"
#include "scaling_counters.h"

#if defined(SAMPLING_HAVE_BOOST_MATH)
#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/distributions/students_t.hpp>
#endif

namespace {

// 4096 probabilities through (0, 1), visited in a scrambled order so that
// no branch inside a function learns the sequence.
std::vector<double> probabilities() {
    constexpr uint32_t count = 4096;
    std::vector<double> p(count);
    for (uint32_t i = 0; i < count; ++i) p[i] = ((i * 2654435761u) % count + 0.5) / count;
    return p;
}

// The library's quantiles of the probabilities: the cdf's points.
std::vector<double> quantiles_of(const sampling_dist &d, const std::vector<double> &p) {
    std::vector<double> x(p.size());
    dist_quantile_fill(&d, p.data(), x.data(), static_cast<int>(p.size()), 1);
    return x;
}

template <typename F>
void per_call(benchmark::State &state, const std::vector<double> &args, F f) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(args[i]));
        i = (i + 1) % args.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// The largest relative difference of f from the library's g over the points.
template <typename F, typename G>
double max_relative_difference(const std::vector<double> &args, F f, G g) {
    double most = 0.0;
    for (double a : args) {
        const double mine = g(a), theirs = f(a);
        if (mine != theirs) most = std::max(most, std::fabs(theirs - mine) / std::fabs(mine));
    }
    return most;
}

using dist_fill_fn = void (*)(const sampling_dist *, const double *, double *, int, int);

// The rows: those per call registered in the order of their names (each
// operation and family with the library's row beside the peers'), then the
// array forms.
struct row {
    std::string name;
    std::function<void(benchmark::State &)> run;
};
std::vector<row> per_call_rows, array_rows;

// Each iteration: C on every CPU, the array form on one thread, then on
// every CPU (the iteration's time).  The counters are the medians: the
// one-thread time, the speedup, C and the speedup / C.
void array_form(benchmark::State &state, const sampling_dist &d, dist_fill_fn fill,
                const std::vector<double> &args) {
    constexpr int n = 1 << 18;
    std::vector<double> in(n), out(n);
    for (size_t i = 0; i < in.size(); ++i) in[i] = args[i % args.size()];
    const int cpus = sampling_available_cpus();
    bench::scaling_rounds rounds;
    for (auto _ : state) {
        const double c = bench::measure_capacity(cpus, 5000000).c;
        auto t0 = std::chrono::steady_clock::now();
        fill(&d, in.data(), out.data(), n, 1);
        const double t1 = bench::seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        fill(&d, in.data(), out.data(), n, 0);
        const double t_all = bench::seconds_since(t0);
        state.SetIterationTime(t_all);
        rounds.add(c, t1, t_all);
    }
    rounds.report(state, cpus);
}

// The library's rows of one family: quantile and cdf per call, and both
// array forms.
void add_own(const std::string &family, const sampling_dist &d) {
    const std::vector<double> p = probabilities(), x = quantiles_of(d, p);
    per_call_rows.push_back({"quantile/" + family + "/own", [d, p](benchmark::State &s) {
                                 per_call(s, p, [&d](double a) { return dist_quantile(&d, a); });
                             }});
    per_call_rows.push_back({"cdf/" + family + "/own", [d, x](benchmark::State &s) {
                                 per_call(s, x, [&d](double a) { return dist_cdf(&d, a); });
                             }});
    for (const bool quantile : {true, false}) {
        array_rows.push_back({std::string(quantile ? "array_quantile/" : "array_cdf/") + family,
                              [d, quantile, p, x](benchmark::State &s) {
                                  array_form(s, d, quantile ? dist_quantile_fill : dist_cdf_fill,
                                             quantile ? p : x);
                              }});
    }
}

#if defined(SAMPLING_HAVE_BOOST_MATH)
namespace policies = boost::math::policies;
using round_up = policies::discrete_quantile<policies::integer_round_up>;
using in_double = policies::policy<policies::promote_double<false>, round_up>;
using in_long_double = policies::policy<round_up>;

// A Boost.Math distribution's rows beside the library's d, on the same
// points.
template <typename Boost>
void add_peer(const std::string &family, const char *peer, const sampling_dist &d, const Boost &b) {
    const std::vector<double> p = probabilities(), x = quantiles_of(d, p);
    const auto own_quantile = [d](double a) { return dist_quantile(&d, a); };
    const auto own_cdf = [d](double a) { return dist_cdf(&d, a); };
    const auto quantile = [b](double a) { return boost::math::quantile(b, a); };
    const auto cdf = [b](double a) { return boost::math::cdf(b, a); };
    const double quantile_diff = max_relative_difference(p, quantile, own_quantile);
    const double cdf_diff = max_relative_difference(x, cdf, own_cdf);
    per_call_rows.push_back(
        {"quantile/" + family + "/" + peer, [p, quantile, quantile_diff](benchmark::State &s) {
             per_call(s, p, quantile);
             s.counters["max_rel_diff"] = quantile_diff;
         }});
    per_call_rows.push_back({"cdf/" + family + "/" + peer, [x, cdf, cdf_diff](benchmark::State &s) {
                                 per_call(s, x, cdf);
                                 s.counters["max_rel_diff"] = cdf_diff;
                             }});
}

// Boost's distribution of that family with both policies.
template <template <class, class> class Boost, typename... Params>
void add_peers(const std::string &family, const sampling_dist &d, Params... params) {
    add_peer(family, "boost", d, Boost<double, in_double>(params...));
    add_peer(family, "boost_long_double", d, Boost<double, in_long_double>(params...));
}
#endif

// The families: a name, the library's value, and Boost.Math's distribution
// with its parameters.
#define BENCH_DIST_FAMILIES(X)                                          \
    X("normal", dist_normal(0, 1), normal_distribution, 0.0, 1.0)       \
    X("gamma_2.5", dist_gamma(2.5), gamma_distribution, 2.5, 1.0)       \
    X("beta_2.5_7.5", dist_beta(2.5, 7.5), beta_distribution, 2.5, 7.5) \
    X("student_t_5", dist_student_t(5), students_t_distribution, 5.0)   \
    X("poisson_4", dist_poisson(4), poisson_distribution, 4.0)

void add_all() {
#define BENCH_DIST_OWN(name, d, boost_type, ...) add_own(name, d);
    BENCH_DIST_FAMILIES(BENCH_DIST_OWN)
#undef BENCH_DIST_OWN
#if defined(SAMPLING_HAVE_BOOST_MATH)
#define BENCH_DIST_PEERS(name, d, boost_type, ...) add_peers<boost::math::boost_type>(name, d, __VA_ARGS__);
    BENCH_DIST_FAMILIES(BENCH_DIST_PEERS)
#undef BENCH_DIST_PEERS
#endif
    std::sort(per_call_rows.begin(), per_call_rows.end(),
              [](const row &a, const row &b) { return a.name < b.name; });
    for (const row &r : per_call_rows) benchmark::RegisterBenchmark(r.name.c_str(), r.run);
    for (const row &r : array_rows)
        benchmark::RegisterBenchmark(r.name.c_str(), r.run)
            ->Iterations(5)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char **argv) {
    add_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::AddCustomContext("sampling_available_cpus", std::to_string(sampling_available_cpus()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
