// fixed_steps.cpp - fills of the samplers with a fixed number of steps a
// draw (the uniforms 1, the normal family 2), exact on any number of threads.
//
// The array is split into blocks; a block's first draw starts at the state
// its position in the stream gives, reached by a jump, so every thread
// produces the very values one thread drawing in order would.  Within a
// block the uniform and normal families, the exponential and Weibull draw on
// vector lanes (lanes/), the other one-step samplers one draw after another.  The
// one-step families' fills are made from their lines of draws/families.h.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "sampling/draws/elicited.h"
#include "sampling/draws/families.h"
#include "sampling/draws/location_scale.h"
#include "sampling/draws/sum.h"
#include "sampling/draws/units.h"
#include "sampling/fills.h"
#include "sampling/lanes/paths.h"
#include "sampling/parallel/blocks.h"
#include "sampling/parallel/workers.h"
#include "sampling/rng/jump.h"

namespace core = sampling::core;
using sampling::detail::block_range;
using sampling::detail::call_threads;
using sampling::detail::fill_by_lanes;
using sampling::detail::jumped;
using sampling::detail::lane_draw;
using sampling::detail::lane_request;
using sampling::detail::spread_blocks;
using sampling::detail::workers_for;

namespace {

// What one draw costs on one thread, <name>_ns, from the family's line: the
// fill's work decides whether helpers pay.
#define SAMPLING_DRAW_COST(name, takes, fill, ns, ...) [[maybe_unused]] constexpr double name##_ns = ns;
SAMPLING_FAMILIES(SAMPLING_DRAW_COST)
#undef SAMPLING_DRAW_COST

// Blocks are small enough that the threads finish together (at most about
// half a millisecond of normals, fewer where the fill is short) and large
// enough that the jump to a block's start (about half a microsecond) does
// not count.
constexpr int least_block = 1 << 11, largest_block = 1 << 14;
constexpr int blocks_per_worker = 32;

// Fills out[0, n) from *seed, a block at a time: fill_block(out, count,
// state) draws `count` values in order and moves its state past them.
template <uint64_t Steps, typename FillBlock>
void fill_blocks(double *out, int n, int threads, uint64_t *seed, double ns_per_draw, FillBlock fill_block) {
    if (n < 1) return;
    int workers = workers_for(static_cast<double>(n) * ns_per_draw * 1e-9, call_threads(threads));
    const block_range blocks{0, n, std::clamp(n / (workers * blocks_per_worker), least_block, largest_block)};
    workers = std::min(workers, blocks.count());
    if (workers == 1) return fill_block(out, n, seed);
    const uint64_t start = *seed;
    spread_blocks(workers, blocks, [&](int lo, int hi) {
        uint64_t s = jumped(start, Steps * static_cast<uint64_t>(lo));
        fill_block(out + lo, hi - lo, &s);
    });
    *seed = jumped(start, Steps * static_cast<uint64_t>(n));
}

// A fill whose draws take Steps steps each, one draw at a time.
template <uint64_t Steps, typename Draw>
void fill_fixed(double *out, int n, int threads, uint64_t *seed, double ns_per_draw, Draw draw) {
    fill_blocks<Steps>(out, n, threads, seed, ns_per_draw, [&](double *o, int count, uint64_t *s) {
        for (int i = 0; i < count; ++i) o[i] = draw(s);
    });
}

// The fill of parameters outside a domain: NaN draws that take no steps, a
// fill of 0 steps a draw.
void fill_no_draws(double *out, int n, int threads, uint64_t *seed) {
    fill_fixed<0>(out, n, threads, seed, 0.0, core::no_draw);
}

// A fill of a one-step family (families.h): 1 step a draw, at(setup, u) of
// the draw's unit uniform u with the setup made once; parameters outside the
// domain (bad) give NaN draws (fill_no_draws).  A block's uniforms are
// drawn first, on the vector lanes, and each then becomes its draw in place:
// the same u, so the same value, as one draw at a time.
template <typename Setup, typename At>
void fill_one_step(double *out, int n, int threads, uint64_t *seed, double ns_per_draw, bool bad, Setup setup,
                   At at) {
    if (bad) return fill_no_draws(out, n, threads, seed);
    const auto made = setup();
    fill_blocks<1>(out, n, threads, seed, ns_per_draw, [&](double *o, int count, uint64_t *s) {
        fill_by_lanes({lane_draw::unit_uniform, 0.0, 0.0}, o, count, s);
        for (int i = 0; i < count; ++i) o[i] = at(made, o[i]);
    });
}

// A fill of the uniform or normal family, drawn in vector lanes.
template <uint64_t Steps>
void fill_lanes(double *out, int n, int threads, uint64_t *seed, double ns_per_draw, const lane_request &r) {
    fill_blocks<Steps>(out, n, threads, seed, ns_per_draw,
                       [&](double *o, int count, uint64_t *s) { fill_by_lanes(r, o, count, s); });
}

}  // namespace

extern "C" {

void sample_fill_unit_uniform(double *out, int n, int threads, uint64_t *seed) {
    fill_lanes<1>(out, n, threads, seed, unit_uniform_ns, {lane_draw::unit_uniform, 0.0, 0.0});
}

void sample_fill_uniform(double start, double end, double *out, int n, int threads, uint64_t *seed) {
    fill_lanes<1>(out, n, threads, seed, uniform_ns, {lane_draw::uniform, start, end});
}

void sample_fill_unit_normal(double *out, int n, int threads, uint64_t *seed) {
    fill_lanes<2>(out, n, threads, seed, unit_normal_ns, {lane_draw::unit_normal, 0.0, 0.0});
}

void sample_fill_normal(double mean, double sigma, double *out, int n, int threads, uint64_t *seed) {
    fill_lanes<2>(out, n, threads, seed, normal_ns, {lane_draw::normal, mean, sigma});
}

void sample_fill_lognormal(double logmean, double logsigma, double *out, int n, int threads, uint64_t *seed) {
    fill_lanes<2>(out, n, threads, seed, lognormal_ns, {lane_draw::lognormal, logmean, logsigma});
}

void sample_fill_normal_from_90_ci(double low, double high, double *out, int n, int threads, uint64_t *seed) {
    fill_lanes<2>(out, n, threads, seed, normal_from_90_ci_ns,
                  {lane_draw::normal, core::ci90_mean(low, high), core::ci90_sigma(low, high)});
}

// The lognormal whose logarithm's central 90% interval is [ln low, ln high];
// the logarithms of the bounds are the same for every draw.
void sample_fill_to(double low, double high, double *out, int n, int threads, uint64_t *seed) {
    const double log_low = core::draw_log(low), log_high = core::draw_log(high);
    fill_lanes<2>(
        out, n, threads, seed, to_ns,
        {lane_draw::lognormal, core::ci90_mean(log_low, log_high), core::ci90_sigma(log_low, log_high)});
}

// The exponential and Weibull fills: the transform of each unit uniform on
// vector lanes; parameters outside the domain give NaN draws that take no
// steps.
void sample_fill_exponential(double rate, double *out, int n, int threads, uint64_t *seed) {
    if (core::exponential_is_bad(rate)) return fill_no_draws(out, n, threads, seed);
    fill_lanes<1>(out, n, threads, seed, exponential_ns, {lane_draw::exponential, rate, 0.0});
}

void sample_fill_weibull(double shape, double scale, double *out, int n, int threads, uint64_t *seed) {
    if (core::weibull_is_bad(shape, scale)) return fill_no_draws(out, n, threads, seed);
    fill_lanes<1>(out, n, threads, seed, weibull_ns, {lane_draw::weibull, shape, scale});
}

// The discrete draw's fill sums the weights and forms their cumulative
// table once (when its memory can be had; else each draw scans the weights
// as a single draw does); weights outside its domain give NaN draws that
// take no steps.  As a one-step family's, a block's uniforms come first,
// from the vector lanes.
void sample_fill_discrete(const double *values, const double *weights, int k, double *out, int n, int threads,
                          uint64_t *seed) {
    double total = 0.0;
    if (!core::discrete_total(values, weights, k, &total)) return fill_no_draws(out, n, threads, seed);
    const std::unique_ptr<double[]> cumulative(n >= 1 ? new (std::nothrow) double[static_cast<size_t>(k)]
                                                      : nullptr);
    core::cumulative_table table{cumulative.get(), k, false};
    if (table.cumulative != nullptr) {
        core::cumulative_weights(weights, k, total, cumulative.get());
        table.ordered = core::never_decreasing(table.cumulative, k);
    }
    fill_blocks<1>(out, n, threads, seed, discrete_ns, [&](double *o, int count, uint64_t *s) {
        fill_by_lanes({lane_draw::unit_uniform, 0.0, 0.0}, o, count, s);
        if (table.cumulative == nullptr)
            for (int i = 0; i < count; ++i) o[i] = core::discrete_at(values, weights, k, total, o[i]);
        else
            for (int i = 0; i < count; ++i) o[i] = values[core::table_pick(table, o[i])];
    });
}

// The one-step families' fills, from their lines.
#define SAMPLING_FILL_one_step(name, ns, ...)                                                            \
    void sample_fill_##name(SAMPLING_FAMILY_DECLARE(reals, __VA_ARGS__) double *out, int n, int threads, \
                            uint64_t *seed) {                                                            \
        fill_one_step(                                                                                   \
            out, n, threads, seed, name##_ns, core::name##_is_bad(__VA_ARGS__),                          \
            [=] { return core::name##_setup(__VA_ARGS__); },                                             \
            [](const auto &made, double u) { return core::name##_at(made, u); });                        \
    }
#define SAMPLING_FILL_lanes(name, ns, ...)
#define SAMPLING_FILL_own(name, ns, ...)
#define SAMPLING_FILL(name, takes, fill, ns, doc, ...) SAMPLING_FILL_##fill(name, ns, __VA_ARGS__)
SAMPLING_FAMILIES(SAMPLING_FILL)

}  // extern "C"
