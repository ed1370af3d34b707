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
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>

#include "sampling/draws/gamma.h"
#include "sampling/fills.h"
#include "sampling/fills/gamma_block.h"
#include "sampling/fills/gamma_family.h"
#include "sampling/lanes/paths.h"
#include "sampling/parallel/backoff.h"
#include "sampling/parallel/workers.h"
#include "sampling/rng/jump.h"

namespace core = sampling::core;
using sampling::detail::backoff;
using sampling::detail::call_threads;
using sampling::detail::candidate_block;
using sampling::detail::candidate_steps;
using sampling::detail::candidate_judge;
using sampling::detail::candidate_judge_of;
using sampling::detail::chosen_lane_path;
using sampling::detail::gamma_plan;
using sampling::detail::jumped;
using sampling::detail::lane_path;
using sampling::detail::run_workers;
using sampling::detail::thrown_steps;
using sampling::detail::walk_result;
using sampling::detail::walk_state;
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

constexpr int max_block = 2048;  // candidates per block
// The fewest draws that one thread fills by blocks: a block judges at least
// min_block candidates, which below this many draws cost more than drawing
// one after another (measured at 256: 30 against 40 ns a gamma draw).
constexpr int least_block_fill = 256;
constexpr int min_block = 256;
constexpr int slots_per_worker = 16;  // look-ahead that rides out a late helper

// Helpers evaluate (and walk ahead) blocks of aligned candidates, into a
// window of slots, no further than the blocks the fill can use; the calling
// thread takes the blocks in order, copies their draws and frees each slot
// for the block one window further on.  A thrown candidate (v <= 0) breaks
// the alignment: the caller stops the claims, waits for the blocks in
// flight, and starts a new stretch (an epoch) at the exact position where
// the next candidate begins.
//
// Who writes what: the caller alone writes base_ and epoch_, and only while
// no block is in flight (claims paused and in_flight_ at 0, or before the
// first claim); a helper (or the caller, while it waits) that has claimed
// block k owns slot k % slots until it publishes the block's tag in the
// slot's `ready` (release), which the caller reads (acquire) before it
// takes the block; the caller frees the slot by raising consumed_.
class gamma_stream {
   public:
    // Throws std::bad_alloc when the window cannot be allocated.
    gamma_stream(const gamma_plan &plan, int block_len, int slots, bool helped)
        : plan_(plan),
          block_len_(block_len),
          walk_ahead_(helped),
          slot_count_(static_cast<uint64_t>(slots)),
          slots_(new slot[static_cast<size_t>(slots)]) {
        for (uint64_t i = 0; i < slot_count_; ++i) slots_[i].block.allocate(plan, block_len);
    }

    // A helper thread's life: evaluate what can be claimed until stopped.
    void help() {
        for (;;) {
            const uint32_t seen = progress_.load(std::memory_order_acquire);
            if (stopped_.load(std::memory_order_acquire)) return;
            if (try_evaluate()) continue;
            wait_for_progress(seen);
        }
    }

    // The calling thread: n draws into out from the stream at `start`,
    // chaining the blocks of one epoch after another; the result is the
    // state after the last candidate used.
    uint64_t consume(double *out, int n, uint64_t start) {
        walk_state st{0, 0.0};
        int done = 0;
        for (uint64_t base = start;;) {
            start_epoch(base, n - done);
            for (uint64_t k = 0;; ++k) {
                const walk_result r =
                    wait_for_block(k).take_draws(plan_, block_len_, st, n - done, out + done);
                done += r.completed;
                st = r.end;
                const uint64_t position = candidate_steps * (k * static_cast<uint64_t>(block_len_) +
                                                             static_cast<uint64_t>(r.consumed));
                if (done == n) {
                    stop();
                    return jumped(base_, position);
                }
                if (r.thrown) {
                    drain();
                    base = jumped(base_, position + thrown_steps);  // the next candidate starts there
                    break;
                }
                release(k, n - done);
            }
        }
    }

   private:
    struct slot {
        candidate_block block;
        std::atomic<uint64_t> ready{0};  // tag of the block it holds
    };

    // The claim word: a paused bit, the epoch, and the next block to claim.
    static constexpr uint64_t paused_bit = uint64_t{1} << 63;
    static constexpr int index_bits = 40;
    static constexpr uint64_t index_mask = (uint64_t{1} << index_bits) - 1;

    static uint64_t tag(uint64_t epoch, uint64_t k) { return ((epoch << index_bits) | k) + 1; }

    // Blocks enough for `draws` more draws: every candidate of a shape of 1
    // or more is accepted with a likelihood above 0.95, so a margin of 10%
    // (and a block) covers them; beyond that, helpers would evaluate blocks
    // the fill never uses.  Should it fall short, the caller raises it as it
    // goes, one block at least ahead of the one it walks.
    uint64_t blocks_for(int draws) const {
        const double candidates = static_cast<double>(draws) * plan_.shapes * 1.1 + 64.0;
        return static_cast<uint64_t>(std::ceil(candidates / block_len_)) + 1;
    }

    // The caller, between epochs (no block in flight): a new aligned stretch
    // from `base`, claims open again from its block 0.
    void start_epoch(uint64_t base, int draws) {
        base_ = base;
        ++epoch_;
        wanted_.store(blocks_for(draws), std::memory_order_relaxed);
        consumed_.store(0, std::memory_order_relaxed);
        claim_.store(epoch_ << index_bits, std::memory_order_seq_cst);
        bump_progress();
    }

    // The caller: block k of this epoch, once evaluated; it evaluates other
    // blocks itself while it waits.
    const candidate_block &wait_for_block(uint64_t k) {
        slot &s = slots_[k % slot_count_];
        const uint64_t want = tag(epoch_, k);
        for (backoff wait;;) {
            const uint32_t seen = evaluated_.load(std::memory_order_acquire);
            if (s.ready.load(std::memory_order_acquire) == want) return s.block;
            if (try_evaluate()) continue;
            if (!wait.keep_spinning()) evaluated_.wait(seen, std::memory_order_acquire);
        }
    }

    // The caller, done with block k with `draws` still to come: its slot is
    // free for the block one window further on.
    void release(uint64_t k, int draws) {
        wanted_.store(k + 1 + blocks_for(draws), std::memory_order_release);
        consumed_.store(k + 1, std::memory_order_release);
        bump_progress();
    }

    // Claims the next block if its slot is free and the fill can use it, and
    // evaluates it.  False when there is none to claim.
    bool try_evaluate() {
        in_flight_.fetch_add(1, std::memory_order_seq_cst);
        uint64_t c = 0;
        if (!claim(&c)) {
            in_flight_.fetch_sub(1, std::memory_order_release);
            return false;
        }
        evaluate_claimed(c);
        in_flight_.fetch_sub(1, std::memory_order_release);
        evaluated_.fetch_add(1, std::memory_order_release);
        evaluated_.notify_all();
        return true;
    }

    // The next block to evaluate, as its claim word: not while paused, not
    // past the window (its slot still holds a block the caller has not
    // taken) nor past the blocks the fill can use.
    bool claim(uint64_t *claimed) {
        uint64_t c = claim_.load(std::memory_order_seq_cst);
        for (;;) {
            const uint64_t k = c & index_mask;
            if ((c & paused_bit) || k >= consumed_.load(std::memory_order_acquire) + slot_count_ ||
                k >= wanted_.load(std::memory_order_acquire))
                return false;
            if (claim_.compare_exchange_weak(c, c + 1, std::memory_order_seq_cst)) break;
        }
        *claimed = c;
        return true;
    }

    // Until this block is marked ready and in_flight_ drops, the caller
    // cannot start another epoch: base_ and the slot are ours to use.
    void evaluate_claimed(uint64_t c) {
        const uint64_t k = c & index_mask;
        slot &s = slots_[k % slot_count_];
        s.block.evaluate(plan_, jumped(base_, candidate_steps * k * static_cast<uint64_t>(block_len_)),
                         block_len_, walk_ahead_);
        s.ready.store(tag(c >> index_bits, k), std::memory_order_release);
    }

    // Stops new claims and waits for the blocks in flight.
    void drain() {
        claim_.fetch_or(paused_bit, std::memory_order_seq_cst);
        for (backoff wait; in_flight_.load(std::memory_order_seq_cst) != 0;) wait.pause();
    }

    void stop() {
        drain();
        stopped_.store(true, std::memory_order_release);
        bump_progress();
    }

    void bump_progress() {
        progress_.fetch_add(1, std::memory_order_release);
        progress_.notify_all();
    }

    void wait_for_progress(uint32_t seen) {
        for (backoff wait; wait.keep_spinning();)
            if (progress_.load(std::memory_order_acquire) != seen) return;
        progress_.wait(seen, std::memory_order_acquire);
    }

    const gamma_plan &plan_;
    const int block_len_;
    const bool walk_ahead_;  // helpers walk blocks ahead; alone, the caller walks each once
    const uint64_t slot_count_;
    const std::unique_ptr<slot[]> slots_;
    uint64_t base_ = 0;   // the state at the epoch's first candidate
    uint64_t epoch_ = 0;  // written by the caller only
    std::atomic<uint64_t> claim_{paused_bit};
    std::atomic<uint64_t> consumed_{0};  // blocks walked in this epoch
    std::atomic<uint64_t> wanted_{0};    // blocks worth evaluating in this epoch
    std::atomic<int> in_flight_{0};
    // Only 32-bit atomics are waited on: they map straight onto futexes.
    std::atomic<uint32_t> progress_{0};   // bumped when a slot frees or an epoch starts
    std::atomic<uint32_t> evaluated_{0};  // bumped when a block is ready
    std::atomic<bool> stopped_{false};
};

// Returns false, having drawn nothing, when the window cannot be allocated.
bool fill_gamma_parallel(const gamma_plan &plan, double *out, int n, int workers, double rate,
                         uint64_t *seed) {
    // A window of a few blocks per thread, sized to the draws wanted (with a
    // margin) and to the stretch that thrown candidates are likely to leave.
    // One thread evaluates each block as it needs it: one slot is enough,
    // small enough to come from the heap, not as fresh pages every call.
    const int slots = workers == 1 ? 1 : slots_per_worker * workers;
    double wanted = static_cast<double>(n) * plan.shapes * 1.1 + 64.0;
    if (rate > 0.0) wanted = std::min(wanted, 0.25 / rate);
    const int block_len =
        static_cast<int>(std::clamp(std::ceil(wanted / slots), double{min_block}, double{max_block}));
    std::optional<gamma_stream> stream;
    try {
        stream.emplace(plan, block_len, slots, workers > 1);
    } catch (const std::bad_alloc &) {
        return false;
    }
    run_workers(workers, [&](int index) {
        if (index != 0) return stream->help();
        *seed = stream->consume(out, n, *seed);
    });
    return true;
}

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
    if (shapes_allow) {
        for (int k = 0; k < plan.shapes; ++k) rate += thrown_rate(plan.g[k]);
        // A chunk should fit in a stretch free of thrown candidates, and
        // still give every participant a block worth a barrier.
        if (rate > 0.0) {
            const double stretch = 0.25 / rate;
            workers = std::min(workers,
                               static_cast<int>(std::min(stretch / (min_block * slots_per_worker), 1024.0)));
            // One thread needs a single block in the stretch.
            if (workers < 2 && stretch >= min_block) workers = 1;
        }
    }
    // On one thread the blocks pay too when their candidates are judged in
    // vector lanes and the fill is long enough to fill a block.
    const bool blocks_pay =
        workers >= 2 || (workers == 1 && n >= least_block_fill && plan.path != lane_path::scalar);
    if (shapes_allow && blocks_pay && fill_gamma_parallel(plan, out, n, workers, rate, seed)) return;
    for (int i = 0; i < n; ++i) out[i] = draw(seed);
}

}  // namespace

namespace sampling::detail {

void fill_gamma_on(lane_path path, double alpha, double *out, int n, int threads, uint64_t *seed) {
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
