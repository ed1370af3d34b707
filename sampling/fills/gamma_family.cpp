// gamma_family.cpp - fills of gamma, beta and laplace, exact on any number of
// threads.
//
// These draws take a varying number of steps.  With shapes of at least 1, a
// candidate takes 3 steps (normal, then uniform), or 2 when its v <= 0.
// Helper threads evaluate blocks of aligned 3-step candidates ahead, for
// both shapes of a ratio at once (they share the normal and the uniform),
// and walk each block they evaluate from every phase a draw can be in when
// it begins (gamma_block.h); the calling thread chains the blocks in order,
// taking the draws of the walk that matches.  A candidate with v <= 0 ends
// the aligned stretch: the next one starts afresh at its exact position.
#include "sampling/fills/gamma_family.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sampling/draws/gamma.h"
#include "sampling/fills.h"
#include "sampling/fills/block_stream.h"
#include "sampling/fills/gamma_block.h"
#include "sampling/lanes/paths.h"
#include "sampling/parallel/workers.h"

namespace core = sampling::core;
using sampling::detail::call_threads;
using sampling::detail::candidate_block;
using sampling::detail::candidate_judge;
using sampling::detail::candidate_judge_of;
using sampling::detail::chosen_lane_path;
using sampling::detail::fill_by_blocks;
using sampling::detail::gamma_plan;
using sampling::detail::lane_path;
using sampling::detail::lane_power;
using sampling::detail::workers_for;

namespace {

// The likelihood that a candidate of this shape has v <= 0, that is a normal
// below -1/c.  Zero when no normal the generator can give gets there: its
// magnitude never exceeds sqrt(-2 ln 2^-64).
double thrown_rate(const core::gamma_shape &g) {
    const double largest_normal = std::sqrt(std::log(0x1p-64) * -2.0);
    if (g.c * largest_normal < 1.0) return 0.0;
    return 0.5 * std::erfc(1.0 / (g.c * std::sqrt(2.0)));
}

// What one gamma draw of a shape of 1 or more costs on one thread (ns,
// bench/fill_scaling on the development machine, its candidates judged on
// AVX-512 lanes); a ratio costs two.
constexpr double gamma_ns = 16.0;

// The fewest draws that one thread fills by blocks: a block judges at least
// min_len candidates, which below this many draws cost more than drawing
// one after another (measured at 256: 30 against 40 ns a gamma draw).
constexpr int least_block_fill = 256;
constexpr int min_block = candidate_block::min_len;
constexpr int slots_per_worker = candidate_block::slots_per_worker;

// A plan of `shapes` gammas judged on `path`, or one at a time where the
// build or the CPU lacks it; the shapes are set by the caller.
gamma_plan plan_on(lane_path path, int shapes) {
    candidate_judge judge = candidate_judge_of(path);
    if (judge == nullptr) path = lane_path::scalar, judge = candidate_judge_of(path);
    return {shapes, {}, path, judge};
}

// Parallel when every shape is >= 1 and the stretches between thrown
// candidates are long enough to share out; otherwise (and when the window
// cannot be allocated) one draw after another on the calling thread.
template <typename Draw>
void fill_gamma_family(const gamma_plan &plan, bool shapes_allow, double *out, int n, int threads,
                       uint64_t *seed, Draw draw) {
    if (n < 1) return;
    int workers = workers_for(static_cast<double>(n) * plan.shapes * gamma_ns * 1e-9, call_threads(threads));
    double rate = 0.0;
    if (shapes_allow)
        for (int k = 0; k < plan.shapes; ++k) rate += thrown_rate(plan.g[k]);
    // The stretch free of thrown candidates that a fill can count on.
    const double stretch = rate > 0.0 ? 0.25 / rate : HUGE_VAL;
    if (rate > 0.0) {
        // A chunk should fit in the stretch, and still give every
        // participant a block worth a barrier.
        workers =
            std::min(workers, static_cast<int>(std::min(stretch / (min_block * slots_per_worker), 1024.0)));
        // One thread needs a single block in the stretch.
        if (workers < 2 && stretch >= min_block) workers = 1;
    }
    // On one thread the blocks pay too when their candidates are judged in
    // vector lanes and the fill is long enough to fill a block.
    const bool blocks_pay =
        workers >= 2 || (workers == 1 && n >= least_block_fill && plan.path != lane_path::scalar);
    gamma_plan walked = plan;
    walked.walks_ahead = workers >= 2;
    if (shapes_allow && blocks_pay && fill_by_blocks<candidate_block>(walked, out, n, workers, stretch, seed))
        return;
    for (int i = 0; i < n; ++i) out[i] = draw(seed);
}

// Below a shape of 1 a draw is a gamma of 1 + alpha, then its boost's
// uniform raised to 1 / alpha: one draw after another on the calling
// thread, with the powers of a batch of uniforms taken together on the
// vector lanes (each the single draw's pow).
void fill_boosted_gamma(lane_path path, double alpha, double *out, int n, uint64_t *seed) {
    lane_power power = sampling::detail::lane_power_of(path);
    if (power == nullptr) power = sampling::detail::lane_power_of(lane_path::scalar);
    const core::gamma_shape g = core::gamma_setup(core::rejection_shape(alpha));
    constexpr int batch = 256;
    double u[batch];
    uint64_t s = *seed;
    for (int i = 0; i < n; i += batch) {
        const int m = std::min(batch, n - i);
        for (int j = 0; j < m; ++j) {
            out[i + j] = core::gamma_rejection(g, &s);
            u[j] = core::unit_uniform(&s);
        }
        power(u, m, core::boost_power(alpha));
        for (int j = 0; j < m; ++j) out[i + j] = core::boosted(out[i + j], u[j]);
    }
    *seed = s;
}

}  // namespace

namespace sampling::detail {

void fill_gamma_on(lane_path path, double alpha, double *out, int n, int threads, uint64_t *seed) {
    if (core::gamma_boosts(alpha) && !core::gamma_shape_is_bad(alpha)) {
        if (n >= 1) fill_boosted_gamma(path, alpha, out, n, seed);
        return;
    }
    const bool parallel = alpha >= 1.0;
    gamma_plan plan = plan_on(path, 1);
    if (parallel) plan.g[0] = core::gamma_setup(alpha);
    fill_gamma_family(plan, parallel, out, n, threads, seed,
                      [alpha](uint64_t *s) { return core::gamma_draw(alpha, s); });
}

void fill_beta_on(lane_path path, double a, double b, double *out, int n, int threads, uint64_t *seed) {
    const bool parallel = a >= 1.0 && b >= 1.0;
    gamma_plan plan = plan_on(path, 2);
    if (parallel) plan.g[0] = core::gamma_setup(a), plan.g[1] = core::gamma_setup(b);
    fill_gamma_family(plan, parallel, out, n, threads, seed,
                      [a, b](uint64_t *s) { return core::beta_draw(a, b, s); });
}

void fill_laplace_on(lane_path path, double successes, double failures, double *out, int n, int threads,
                     uint64_t *seed) {
    fill_beta_on(path, core::laplace_first_shape(successes), core::laplace_second_shape(failures), out, n,
                 threads, seed);
}

}  // namespace sampling::detail

extern "C" {

void sample_fill_gamma(double alpha, double *out, int n, int threads, uint64_t *seed) {
    fill_gamma_on(chosen_lane_path(), alpha, out, n, threads, seed);
}

void sample_fill_beta(double a, double b, double *out, int n, int threads, uint64_t *seed) {
    fill_beta_on(chosen_lane_path(), a, b, out, n, threads, seed);
}

void sample_fill_laplace(double successes, double failures, double *out, int n, int threads, uint64_t *seed) {
    fill_laplace_on(chosen_lane_path(), successes, failures, out, n, threads, seed);
}

}  // extern "C"
