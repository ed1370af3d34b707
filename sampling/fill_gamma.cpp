// fill_gamma.cpp - fills of gamma, beta and laplace, exact on any number of
// threads.
//
// These draws take a varying number of steps.  With shapes of at least 1, a
// candidate takes 3 steps (normal, then uniform), or 2 when its v <= 0.
// Helper threads evaluate aligned 3-step candidates ahead, for both shapes of
// a ratio at once (they share the normal and the uniform), and walk each
// block they evaluate from every phase a draw can be in when it begins; the
// calling thread chains the blocks in order, taking the draws of the walk
// that matches.  A candidate with v <= 0 ends the aligned stretch: the next
// one starts afresh at its exact position.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "sampling/core.h"
#include "sampling/jump.h"
#include "sampling/sampling.h"
#include "sampling/workers.h"

namespace core = sampling::core;
using sampling::detail::jumped;
using sampling::detail::resolve_threads;
using sampling::detail::run_workers;

namespace {

// The draw being built: a gamma draw of the first shape, or a ratio whose
// first gamma (pending) is known and whose second is looked for.
struct walk_state {
    int phase;       // 0: looking for the first shape; 1: for the second
    double pending;  // the first gamma of a ratio, in phase 1
};

struct walk_result {
    int completed;  // draws finished in this stretch
    int consumed;   // candidates used; at a thrown one, its index
    bool thrown;    // stopped at a candidate with v <= 0
    walk_state end;
};

constexpr uint8_t accepted_bit(int shape) { return static_cast<uint8_t>(1u << (2 * shape)); }
constexpr uint8_t thrown_bit(int shape) { return static_cast<uint8_t>(2u << (2 * shape)); }

// One gamma draw (shapes == 1) or the ratio of two (shapes == 2), both
// shapes >= 1.
struct gamma_plan {
    int shapes;
    core::gamma_shape g[2];
};

// Candidates of one block: accept or throw flags per shape, and the value
// each shape would take.  The block is also walked ahead, by the thread that
// evaluated it, from each phase a draw can be in when the block begins: how
// the walk ends (walked[p]) and the draws it completes, the first own[p] of
// them in draws[p] and the rest in draws[0] from shared_from[p] on (the walk
// from phase 1 soon meets the one from phase 0, and from there on both take
// the same candidates to the same draws).  From phase 1 the first draw needs
// the previous block's pending gamma, so it is redone by the caller; every
// other draw is final.
struct candidate_block {
    std::vector<uint8_t> flags;
    std::vector<double> value[2];
    std::vector<double> draws[2];
    walk_result walked[2];
    int own[2];
    int shared_from[2];
};

void evaluate(const gamma_plan &plan, uint64_t s, int count, candidate_block &blk) {
    for (int j = 0; j < count; ++j) {
        double x = core::unit_normal(&s);
        double u = core::unit_uniform(&s);
        // gamma_accepts for each shape, with the squeeze and log u shared.
        const bool squeezed = core::gamma_squeezed(x, u);
        double log_u = 0.0;
        bool have_log_u = false;
        uint8_t f = 0;
        for (int k = 0; k < plan.shapes; ++k) {
            double v = core::gamma_v(plan.g[k], x);
            if (v <= 0.0) {
                f |= thrown_bit(k);
                continue;
            }
            const double v3 = core::gamma_cube(plan.g[k], v, &blk.value[k][static_cast<size_t>(j)]);
            if (!squeezed && !have_log_u) log_u = core::draw_log(u), have_log_u = true;
            if (squeezed || core::gamma_log_test(plan.g[k], x, v3, log_u)) f |= accepted_bit(k);
        }
        blk.flags[static_cast<size_t>(j)] = f;
    }
}

// Walks candidates [0, count) from `st`, finishing at most `limit` draws,
// which it writes to out.
walk_result walk(const gamma_plan &plan, const candidate_block &blk, int count, walk_state st, int limit,
                 double *out) {
    walk_result r{0, count, false, st};
    for (int j = 0; j < count; ++j) {
        const size_t i = static_cast<size_t>(j);
        const uint8_t f = blk.flags[i];
        const int k = r.end.phase;
        if (f & thrown_bit(k)) {
            r.consumed = j;
            r.thrown = true;
            return r;
        }
        if (!(f & accepted_bit(k))) continue;
        if (plan.shapes == 1) {
            out[r.completed] = blk.value[0][i];
            ++r.completed;
        } else if (k == 0) {
            r.end = {1, blk.value[0][i]};
            continue;
        } else {
            out[r.completed] = core::ratio(r.end.pending, blk.value[1][i]);
            ++r.completed;
            r.end.phase = 0;
        }
        if (r.completed == limit) {
            r.consumed = j + 1;
            return r;
        }
    }
    return r;
}

// Where the walks of a ratio from phase 1 and from phase 0 meet: the first
// candidate that both begin in phase 0 (no first gamma pending, so from
// there on they are the same walk), and how many draws the walk from phase
// 0 has completed by then.  False when a thrown candidate or the block's end
// comes first.
bool walks_meet(const candidate_block &blk, int count, int *at, int *draws_before) {
    int from0 = 0, from1 = 1, completed0 = 0;
    for (int j = 0; j < count; ++j) {
        if (from0 == 0 && from1 == 0) {
            *at = j;
            *draws_before = completed0;
            return true;
        }
        const uint8_t f = blk.flags[static_cast<size_t>(j)];
        if (f & (thrown_bit(from0) | thrown_bit(from1))) return false;
        if (f & accepted_bit(from0)) {
            completed0 += from0;
            from0 ^= 1;
        }
        if (f & accepted_bit(from1)) from1 ^= 1;
    }
    return false;
}

// The walks ahead of a block just evaluated, from each phase it may begin
// in; the one from phase 1 only up to where it meets the one from phase 0.
void walk_ahead(const gamma_plan &plan, candidate_block &blk, int count) {
    const int unlimited = count + 1;
    blk.walked[0] = walk(plan, blk, count, {0, 0.0}, unlimited, blk.draws[0].data());
    blk.own[0] = blk.walked[0].completed;
    blk.shared_from[0] = 0;
    if (plan.shapes == 1) return;
    int at = 0, before = 0;
    if (walks_meet(blk, count, &at, &before)) {
        const walk_result prefix = walk(plan, blk, at, {1, 0.0}, unlimited, blk.draws[1].data());
        blk.walked[1] = blk.walked[0];
        blk.walked[1].completed = prefix.completed + blk.walked[0].completed - before;
        blk.own[1] = prefix.completed;
        blk.shared_from[1] = before;
    } else {
        blk.walked[1] = walk(plan, blk, count, {1, 0.0}, unlimited, blk.draws[1].data());
        blk.own[1] = blk.walked[1].completed;
        blk.shared_from[1] = 0;
    }
}

// The likelihood that a candidate of this shape has v <= 0, that is a normal
// below -1/c.  Zero when no normal the generator can give gets there: its
// magnitude never exceeds sqrt(-2 ln 2^-64).
double thrown_rate(const core::gamma_shape &g) {
    const double largest_normal = std::sqrt(std::log(0x1p-64) * -2.0);
    if (g.c * largest_normal < 1.0) return 0.0;
    return 0.5 * std::erfc(1.0 / (g.c * std::sqrt(2.0)));
}

constexpr int max_block = 2048;  // candidates per block
constexpr int min_block = 256;
constexpr int slots_per_worker = 16;  // look-ahead that rides out a late helper

// Helpers evaluate (and walk ahead) blocks of aligned candidates, into a
// window of slots, no further than the blocks the fill can use; the calling
// thread takes the blocks in order, copies their draws and frees each slot
// for the block one window further on.  A thrown candidate
// (v <= 0) breaks the alignment: the caller stops the claims, waits for the
// blocks in flight, and starts a new stretch (an epoch) at the exact
// position where the next candidate begins.
class gamma_stream {
   public:
    gamma_stream(const gamma_plan &plan, int block_len, int slots)
        : plan_(plan), block_len_(block_len), slots_(static_cast<size_t>(slots)) {
        for (slot &s : slots_) {
            s.cand.flags.resize(static_cast<size_t>(block_len));
            for (int k = 0; k < plan.shapes; ++k) {
                s.cand.value[k].resize(static_cast<size_t>(block_len));
                s.cand.draws[k].resize(static_cast<size_t>(block_len));
            }
        }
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

    // The calling thread: n draws into out from the stream at `start`; the
    // result is the state after the last candidate used.
    uint64_t consume(double *out, int n, uint64_t start) {
        start_epoch(start, n);
        walk_state st{0, 0.0};
        int done = 0;
        for (uint64_t k = 0;; ++k) {
            slot &s = slots_[k % slots_.size()];
            const uint64_t want = tag(epoch_, k);
            for (backoff wait;;) {
                const uint32_t seen = evaluated_.load(std::memory_order_acquire);
                if (s.ready.load(std::memory_order_acquire) == want) break;
                if (try_evaluate()) continue;
                if (!wait.keep_spinning()) evaluated_.wait(seen, std::memory_order_acquire);
            }
            const walk_result r = take_draws(s.cand, st, n - done, out + done);
            done += r.completed;
            st = r.end;
            const uint64_t position =
                3 * (k * static_cast<uint64_t>(block_len_) + static_cast<uint64_t>(r.consumed));
            if (done == n) {
                stop();
                return jumped(base_, position);
            }
            if (r.thrown) {
                // The thrown candidate used two steps; the next one starts there.
                drain();
                start_epoch(jumped(base_, position + 2), n - done);
                k = ~uint64_t{0};  // the loop's ++k makes it 0
                continue;
            }
            wanted_.store(k + 1 + blocks_for(n - done), std::memory_order_release);
            consumed_.store(k + 1, std::memory_order_release);
            bump_progress();
        }
    }

   private:
    // The draws block `blk` gives when it begins in state `st`, written to
    // out (at most `limit` of them): copied from the walk done ahead, or, in
    // the block where the fill ends, walked here to stop at the last draw.
    walk_result take_draws(const candidate_block &blk, walk_state st, int limit, double *out) const {
        walk_result r = blk.walked[st.phase];
        if (r.completed >= limit) return walk(plan_, blk, block_len_, st, limit, out);
        if (r.completed == 0) {
            r.end.pending = st.pending;  // nothing completed: still pending, if in phase 1
            return r;
        }
        const int p = st.phase;
        const double *own = blk.draws[p].data(), *shared = blk.draws[0].data() + blk.shared_from[p];
        std::copy(own, own + blk.own[p], out);
        std::copy(shared, shared + (r.completed - blk.own[p]), out + blk.own[p]);
        if (st.phase == 1) {
            // The first draw pairs this block's first second-shape gamma
            // with the pending first gamma.
            int j = 0;
            while (!(blk.flags[static_cast<size_t>(j)] & accepted_bit(1))) ++j;
            out[0] = core::ratio(st.pending, blk.value[1][static_cast<size_t>(j)]);
        }
        return r;
    }

    struct slot {
        candidate_block cand;
        std::atomic<uint64_t> ready{0};  // tag of the block it holds
    };

    // The claim word: a paused bit, the epoch, and the next block to claim.
    static constexpr uint64_t paused_bit = uint64_t{1} << 63;
    static constexpr int index_bits = 40;
    static constexpr uint64_t index_mask = (uint64_t{1} << index_bits) - 1;

    static uint64_t tag(uint64_t epoch, uint64_t k) { return ((epoch << index_bits) | k) + 1; }

    using clock = std::chrono::steady_clock;

    // Waiting for another thread.  Blocks follow each other within a fraction
    // of a millisecond, and waking a blocked thread can take longer than that
    // on virtual machines, so a waiter first spins briefly, then yields the
    // CPU (the thread it waits for may need it, when threads outnumber CPUs),
    // and only after that blocks.
    class backoff {
       public:
        // One more round of waiting; false once it is time to block.
        bool keep_spinning() {
            const auto waited = clock::now() - start_;
            if (waited < spin_time)
                pause_a_while();
            else if (waited < yield_time)
                std::this_thread::yield();
            else
                return false;
            return true;
        }
        // For waits that cannot block: spin, then yield for as long as it takes.
        void pause() {
            if (!keep_spinning()) std::this_thread::yield();
        }

       private:
        static constexpr auto spin_time = std::chrono::microseconds(50);
        static constexpr auto yield_time = std::chrono::milliseconds(2);
        const clock::time_point start_ = clock::now();
    };

    static void pause_a_while() {
        for (int i = 0; i < 32; ++i) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#else
            std::this_thread::yield();
#endif
        }
    }

    // Blocks enough for `draws` more draws: every candidate of a shape of 1
    // or more is accepted with a likelihood above 0.95, so a margin of 10%
    // (and a block) covers them; beyond that, helpers would evaluate blocks
    // the fill never uses.  Should it fall short, the caller raises it as it
    // goes, one block at least ahead of the one it walks.
    uint64_t blocks_for(int draws) const {
        const double candidates = static_cast<double>(draws) * plan_.shapes * 1.1 + 64.0;
        return static_cast<uint64_t>(std::ceil(candidates / block_len_)) + 1;
    }

    void start_epoch(uint64_t base, int draws) {
        base_ = base;
        ++epoch_;
        wanted_.store(blocks_for(draws), std::memory_order_relaxed);
        consumed_.store(0, std::memory_order_relaxed);
        claim_.store(epoch_ << index_bits, std::memory_order_seq_cst);
        bump_progress();
    }

    // Claims the next block if its slot is free, and evaluates it.
    bool try_evaluate() {
        in_flight_.fetch_add(1, std::memory_order_seq_cst);
        uint64_t c = claim_.load(std::memory_order_seq_cst);
        for (;;) {
            const uint64_t k = c & index_mask;
            if ((c & paused_bit) || k >= consumed_.load(std::memory_order_acquire) + slots_.size() ||
                k >= wanted_.load(std::memory_order_acquire)) {
                in_flight_.fetch_sub(1, std::memory_order_release);
                return false;
            }
            if (claim_.compare_exchange_weak(c, c + 1, std::memory_order_seq_cst)) break;
        }
        // Until this block is marked ready and in_flight_ drops, the caller
        // cannot start another epoch: base_ and the slot are ours to use.
        const uint64_t k = c & index_mask;
        slot &s = slots_[k % slots_.size()];
        evaluate(plan_, jumped(base_, 3 * k * static_cast<uint64_t>(block_len_)), block_len_, s.cand);
        walk_ahead(plan_, s.cand, block_len_);
        s.ready.store(tag(c >> index_bits, k), std::memory_order_release);
        in_flight_.fetch_sub(1, std::memory_order_release);
        evaluated_.fetch_add(1, std::memory_order_release);
        evaluated_.notify_all();
        return true;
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
    std::vector<slot> slots_;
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
    const int slots = slots_per_worker * workers;
    double wanted = static_cast<double>(n) * plan.shapes * 1.1 + 64.0;
    if (rate > 0.0) wanted = std::min(wanted, 0.25 / rate);
    const int block_len =
        static_cast<int>(std::clamp(std::ceil(wanted / slots), double{min_block}, double{max_block}));
    std::optional<gamma_stream> stream;
    try {
        stream.emplace(plan, block_len, slots);
    } catch (const std::bad_alloc &) {
        return false;
    }
    run_workers(workers, [&](int index) {
        if (index != 0) return stream->help();
        *seed = stream->consume(out, n, *seed);
    });
    return true;
}

// Parallel when every shape is >= 1 and the stretches between thrown
// candidates are long enough to share out; otherwise (and when the window
// cannot be allocated) one draw after another on the calling thread.
template <typename Draw>
void fill_gamma_family(const gamma_plan &plan, bool shapes_allow, double *out, int n, int threads,
                       uint64_t *seed, Draw draw) {
    if (n < 1) return;
    int workers = std::min(resolve_threads(threads), (n - 1) / 4096 + 1);
    double rate = 0.0;
    if (shapes_allow) {
        for (int k = 0; k < plan.shapes; ++k) rate += thrown_rate(plan.g[k]);
        // A chunk should fit in a stretch free of thrown candidates, and
        // still give every participant a block worth a barrier.
        if (rate > 0.0)
            workers = std::min(
                workers, static_cast<int>(std::min(0.25 / rate / (min_block * slots_per_worker), 1024.0)));
    }
    if (shapes_allow && workers >= 2 && fill_gamma_parallel(plan, out, n, workers, rate, seed)) return;
    for (int i = 0; i < n; ++i) out[i] = draw(seed);
}

void fill_ratio(double a, double b, double *out, int n, int threads, uint64_t *seed) {
    const bool parallel = a >= 1.0 && b >= 1.0;
    gamma_plan plan{2, {}};
    if (parallel) plan.g[0] = core::gamma_setup(a), plan.g[1] = core::gamma_setup(b);
    fill_gamma_family(plan, parallel, out, n, threads, seed,
                      [a, b](uint64_t *s) { return core::beta_draw(a, b, s); });
}

}  // namespace

extern "C" {

void sample_fill_gamma(double alpha, double *out, int n, int threads, uint64_t *seed) {
    const bool parallel = alpha >= 1.0;
    gamma_plan plan{1, {}};
    if (parallel) plan.g[0] = core::gamma_setup(alpha);
    fill_gamma_family(plan, parallel, out, n, threads, seed,
                      [alpha](uint64_t *s) { return core::gamma_draw(alpha, s); });
}

void sample_fill_beta(double a, double b, double *out, int n, int threads, uint64_t *seed) {
    fill_ratio(a, b, out, n, threads, seed);
}

void sample_fill_laplace(double successes, double failures, double *out, int n, int threads, uint64_t *seed) {
    fill_ratio(core::laplace_first_shape(successes), core::laplace_second_shape(failures), out, n, threads,
               seed);
}

}  // extern "C"
