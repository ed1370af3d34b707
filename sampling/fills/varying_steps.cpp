// varying_steps.cpp - fills of the elicited samplers whose draws take a
// varying number of steps: PERT, Poisson and binomial (Student's t has a
// file of its own, student_t.cpp).  Exact on any number of threads, as
// every fill.
//
// Each is built on a fill that is already exact in parallel where it can be:
//  - PERT is the beta fill of its shapes, then its transform of each value;
//  - Poisson below a mean of 10 and binomial below n min(p, 1 - p) = 10 take
//    one unit uniform a draw (inversion): the unit uniform fill, then the
//    inversion of each value;
//  - Poisson and binomial above take two steps a rejection candidate: their
//    fills judge blocks of candidates in parallel (count_fills.cpp).
// The transforms are pure functions of one value, so threads may apply them
// to any part of the array.  Each fill makes its draws' setup once (P(0) of
// an inversion, a hat's constants, the binomial's mode).
#include <algorithm>
#include <cstdint>

#include "sampling/draws/counts.h"
#include "sampling/draws/elicited.h"
#include "sampling/draws/units.h"
#include "sampling/fills.h"
#include "sampling/fills/count_fills.h"
#include "sampling/fills/gamma_family.h"
#include "sampling/lanes/paths.h"
#include "sampling/parallel/blocks.h"
#include "sampling/parallel/workers.h"

namespace core = sampling::core;
using sampling::detail::block_range;
using sampling::detail::call_threads;
using sampling::detail::spread_blocks;
using sampling::detail::workers_for;

namespace {

// Blocks of an in-place transform, and what a value costs (a few
// nanoseconds to a few tens): the pool's rule decides whether helpers pay.
constexpr int map_block = 1 << 14;
constexpr double transform_ns = 5.0;

// out[i] = f(out[i]) for i in [0, n), on up to `threads` threads.
template <typename F>
void transform_in_place(double *out, int n, int threads, F f) {
    if (n < 1) return;
    const block_range blocks{0, n, map_block};
    const int workers =
        std::min(workers_for(static_cast<double>(n) * transform_ns * 1e-9, call_threads(threads)), blocks.count());
    if (workers == 1) {
        for (int i = 0; i < n; ++i) out[i] = f(out[i]);
        return;
    }
    spread_blocks(workers, blocks, [&](int lo, int hi) {
        for (int i = lo; i < hi; ++i) out[i] = f(out[i]);
    });
}

}  // namespace

void sampling::detail::fill_pert_on(lane_path path, double low, double mode, double high, double *out, int n,
                                    int threads, uint64_t *seed) {
    const core::pert_shapes s = core::pert_setup(low, mode, high);
    fill_beta_on(path, s.alpha, s.beta, out, n, threads, seed);
    transform_in_place(out, n, threads, [=](double x) { return core::pert_from_beta(low, mode, high, x); });
}

extern "C" {

void sample_fill_pert(double low, double mode, double high, double *out, int n, int threads, uint64_t *seed) {
    sampling::detail::fill_pert_on(sampling::detail::chosen_lane_path(), low, mode, high, out, n, threads, seed);
}

void sample_fill_poisson(double mean, double *out, int n, int threads, uint64_t *seed) {
    if (core::poisson_mean_is_bad(mean)) {
        for (int i = 0; i < n; ++i) out[i] = core::not_a_number;
        return;
    }
    if (core::poisson_by_inversion(mean)) {
        const double first = core::poisson_first(mean);
        sample_fill_unit_uniform(out, n, threads, seed);
        transform_in_place(out, n, threads,
                           [=](double u) { return core::poisson_inversion(first, mean, u); });
        return;
    }
    sampling::detail::fill_poisson_by_rejection(mean, out, n, threads, seed);
}

void sample_fill_binomial(double trials, double p, double *out, int n, int threads, uint64_t *seed) {
    if (core::binomial_is_bad(trials, p)) {
        for (int i = 0; i < n; ++i) out[i] = core::not_a_number;
        return;
    }
    const core::binomial_params b = core::binomial_setup(trials, p);
    if (core::binomial_by_inversion(b)) {
        const double first = core::binomial_first(b);
        sample_fill_unit_uniform(out, n, threads, seed);
        transform_in_place(out, n, threads, [=](double u) {
            return core::binomial_reflect(b, core::binomial_inversion(b, first, u));
        });
        return;
    }
    sampling::detail::fill_binomial_by_rejection(trials, p, out, n, threads, seed);
}

}  // extern "C"
