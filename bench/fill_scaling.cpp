// The fills' speedup over one thread at 2, 4, 8 and every CPU, each beside
// the machine's capacity C on as many threads.  A round measures, back to
// back, the libm loop on 1 and on T threads and the fill on 1 and on T
// threads, so a shared host's changing load falls on both alike; each
// figure is the median of three rounds.  10^7 draws a fill unless told.
//
//   fill_scaling [filter [draws]]         runs the fills whose name contains filter
//   fill_scaling --compare T1 T2 ...      each fill's time at the given thread
//                                         counts (0: every CPU), e.g. under taskset
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "capacity.h"
#include "sampling/sampling.h"

namespace {

// One benchmark: a fill with its distribution parameters already bound, so compare and main can
// time every entry through the same call.
struct fill_case {
    const char *name;
    // Arguments in order: the output array, the number of draws, the thread count and the
    // generator's state.
    std::function<void(double *, int, int, uint64_t *)> fill;
};

// The names carry the parameters and are matched by substring, so the filter poisson_10 also runs
// poisson_1000, and normal also runs lognormal.
const std::vector<fill_case> fills = {
    {"unit_uniform", [](double *o, int n, int t, uint64_t *s) { sample_fill_unit_uniform(o, n, t, s); }},
    {"normal", [](double *o, int n, int t, uint64_t *s) { sample_fill_normal(1, 2, o, n, t, s); }},
    {"lognormal", [](double *o, int n, int t, uint64_t *s) { sample_fill_lognormal(0, 1, o, n, t, s); }},
    {"to", [](double *o, int n, int t, uint64_t *s) { sample_fill_to(10, 10000, o, n, t, s); }},
    {"gamma_3", [](double *o, int n, int t, uint64_t *s) { sample_fill_gamma(3, o, n, t, s); }},
    {"gamma_25", [](double *o, int n, int t, uint64_t *s) { sample_fill_gamma(25, o, n, t, s); }},
    {"beta_300_500", [](double *o, int n, int t, uint64_t *s) { sample_fill_beta(300, 500, o, n, t, s); }},
    {"laplace_40_60", [](double *o, int n, int t, uint64_t *s) { sample_fill_laplace(40, 60, o, n, t, s); }},
    {"pert_0_5_10", [](double *o, int n, int t, uint64_t *s) { sample_fill_pert(0, 5, 10, o, n, t, s); }},
    {"pert_0_4_10", [](double *o, int n, int t, uint64_t *s) { sample_fill_pert(0, 4, 10, o, n, t, s); }},
    {"pert_0_2_10", [](double *o, int n, int t, uint64_t *s) { sample_fill_pert(0, 2, 10, o, n, t, s); }},
    {"triangular",
     [](double *o, int n, int t, uint64_t *s) { sample_fill_triangular(0, 2, 10, o, n, t, s); }},
    {"exponential", [](double *o, int n, int t, uint64_t *s) { sample_fill_exponential(2, o, n, t, s); }},
    {"poisson_3", [](double *o, int n, int t, uint64_t *s) { sample_fill_poisson(3, o, n, t, s); }},
    {"binomial_20_0.3",
     [](double *o, int n, int t, uint64_t *s) { sample_fill_binomial(20, 0.3, o, n, t, s); }},
    {"student_t_1.5", [](double *o, int n, int t, uint64_t *s) { sample_fill_student_t(1.5, o, n, t, s); }},
    {"student_t_3", [](double *o, int n, int t, uint64_t *s) { sample_fill_student_t(3, o, n, t, s); }},
    {"student_t_5", [](double *o, int n, int t, uint64_t *s) { sample_fill_student_t(5, o, n, t, s); }},
    {"student_t_30", [](double *o, int n, int t, uint64_t *s) { sample_fill_student_t(30, o, n, t, s); }},
    {"poisson_10", [](double *o, int n, int t, uint64_t *s) { sample_fill_poisson(10, o, n, t, s); }},
    {"poisson_30", [](double *o, int n, int t, uint64_t *s) { sample_fill_poisson(30, o, n, t, s); }},
    {"poisson_1000", [](double *o, int n, int t, uint64_t *s) { sample_fill_poisson(1000, o, n, t, s); }},
    {"binomial_1000_0.3",
     [](double *o, int n, int t, uint64_t *s) { sample_fill_binomial(1000, 0.3, o, n, t, s); }},
    {"weibull_1.5_2", [](double *o, int n, int t, uint64_t *s) { sample_fill_weibull(1.5, 2, o, n, t, s); }},
};

// Wall time of one fill over the whole of out, whose size is the number of draws and must fit an
// int. The state restarts at 1000 on each call, so runs at different thread counts start from the
// same seed and differ in the threads alone.
double fill_seconds(const fill_case &f, std::vector<double> &out, int threads) {
    uint64_t seed = 1000;
    const auto t0 = std::chrono::steady_clock::now();
    f.fill(out.data(), static_cast<int>(out.size()), threads, &seed);
    return bench::seconds_since(t0);
}

}  // namespace

// Each fill's median time at each of the given thread counts.
int compare(const std::vector<int> &counts) {
    // The vector zeroes its 80 MB here, before any clock starts, so the first fill timed does not
    // also pay for touching fresh memory.
    std::vector<double> out(10000000);
    std::printf("CPUs available: %d; 10^7 draws; ms at threads =", sampling_available_cpus());
    for (int t : counts) std::printf(" %d", t);
    std::printf("\n");
    for (const fill_case &f : fills) {
        std::printf("%-16s", f.name);
        for (int t : counts) {
            std::vector<double> s;
            // The three runs at one thread count follow each other directly; their median discards
            // a single disturbed run.
            for (int r = 0; r < 3; ++r) s.push_back(fill_seconds(f, out, t));
            std::printf(" %8.1f", bench::median(s) * 1e3);
        }
        std::printf("\n");
    }
    return 0;
}

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--compare") == 0) {
        std::vector<int> counts;
        for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
        return compare(counts);
    }
    const char *filter = argc > 1 ? argv[1] : "";
    const int draws = argc > 2 ? std::atoi(argv[2]) : 10000000;
    // atoi gives 0 for a word that is not a number, so this check turns away such words as well as
    // zero and negative counts, before the cast to size_t below could make a negative count huge.
    if (draws < 1) {
        std::fprintf(stderr, "fill_scaling: draws must be a positive count\n");
        return 2;
    }
    const int cpus = sampling_available_cpus();
    std::vector<int> counts;
    // Powers of two below the CPU count, up to 8, then the CPU count itself. With 6 CPUs the list
    // is 1, 2, 4, 6; with 16 it is 1, 2, 4, 8, 16. The strict comparison keeps a count from
    // appearing twice: 8 CPUs give 1, 2, 4, 8.
    for (int t = 1; t < cpus && t <= 8; t *= 2) counts.push_back(t);
    counts.push_back(cpus);
    std::vector<double> out(static_cast<size_t>(draws));
    std::printf("CPUs available: %d; %d draws; speedup over 1 thread / capacity C = efficiency\n", cpus,
                draws);
    for (const fill_case &f : fills) {
        if (std::strstr(f.name, filter) == nullptr) continue;
        std::printf("%-16s", f.name);
        // Declared outside the loop over thread counts, so the single-thread time printed at the
        // end is a median over the rounds of all of them: nine samples for the list 1, 2, 4, 8.
        std::vector<double> t1s;
        for (int threads : counts) {
            // One thread gets no column of its own, as each round below times it again as the
            // baseline.
            if (threads == 1) continue;
            std::vector<double> speedup, c, efficiency;
            for (int r = 0; r < 3; ++r) {
                c.push_back(bench::measure_capacity(threads, 5000000).c);
                t1s.push_back(fill_seconds(f, out, 1));
                speedup.push_back(t1s.back() / fill_seconds(f, out, threads));
                // Efficiency is formed within the round, from figures taken under the same load,
                // and its median is taken afterwards. It can therefore differ from the quotient of
                // the two medians printed before it: speedups 3, 4, 6 over capacities 3, 5, 6 give
                // efficiencies 1, 0.8, 1 with median 1, while 4 / 5 is 0.8.
                efficiency.push_back(speedup.back() / c.back());
            }
            std::printf(" %d: %5.2f/%5.2f=%4.2f |", threads, bench::median(speedup), bench::median(c),
                        bench::median(efficiency));
            // The line has no newline yet, so it is flushed to show each figure as soon as it is
            // measured.
            std::fflush(stdout);
        }
        std::printf(" 1 thread: %.1f ms", bench::median(t1s) * 1e3);
        std::printf("\n");
    }
    return 0;
}
