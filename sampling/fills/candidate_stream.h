// candidate_stream.h - fills whose draws take a varying number of steps,
// exact on any number of threads: helpers judge blocks of candidates that
// start a fixed number of steps apart, the calling thread takes their draws
// in order.
//
// Internal, for the gamma family (gamma_block.h) and the rejection counts
// (count_fills.cpp); everything here has internal linkage.  A block type
// says what one of its candidates takes and how its draws are taken:
//
//   using plan_type;                           what the fill's candidates share
//   static constexpr uint64_t candidate_steps; steps of an aligned candidate
//   static constexpr uint64_t thrown_steps;    steps of one that ends the stretch
//   static double candidates_per_draw(plan);   at most, on average (a margin)
//   void allocate(plan, len);                  throws std::bad_alloc
//   void evaluate(plan, state, count);         judges `count` candidates from state
//   walk_result take_draws(plan, count, walk_state, limit, out) const;
//
// A thrown candidate breaks the alignment: the next one starts afresh at
// its exact position (a new epoch).  A block type whose candidates all take
// candidate_steps never reports one.
#ifndef SAMPLING_FILLS_CANDIDATE_STREAM_H
#define SAMPLING_FILLS_CANDIDATE_STREAM_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>

#include "sampling/parallel/backoff.h"
#include "sampling/parallel/workers.h"
#include "sampling/rng/jump.h"

namespace sampling::detail {
namespace {

// The draw being built when a block begins: for a ratio of two gammas, the
// first gamma (pending) is known and the second is looked for (phase 1);
// every other draw is always in phase 0.
struct walk_state {
    int phase;       // 0: looking for the first shape; 1: for the second
    double pending;  // the first gamma of a ratio, in phase 1
};

struct walk_result {
    int completed;  // draws finished in this stretch
    int consumed;   // candidates used; at a thrown one, its index
    bool thrown;    // stopped at a candidate that ends the aligned stretch
    walk_state end;
};

constexpr int max_block = 2048;  // candidates per block
constexpr int min_block = 256;
constexpr int slots_per_worker = 16;  // look-ahead that rides out a late helper

// Helpers evaluate blocks of aligned candidates, into a window of slots, no
// further than the blocks the fill can use; the calling thread takes the
// blocks in order, copies their draws and frees each slot for the block one
// window further on.  A thrown candidate breaks the alignment: the caller
// stops the claims, waits for the blocks in flight, and starts a new
// stretch (an epoch) at the exact position where the next candidate begins.
//
// Who writes what: the caller alone writes base_ and epoch_, and only while
// no block is in flight (claims paused and in_flight_ at 0, or before the
// first claim); a helper (or the caller, while it waits) that has claimed
// block k owns slot k % slots until it publishes the block's tag in the
// slot's `ready` (release), which the caller reads (acquire) before it
// takes the block; the caller frees the slot by raising consumed_.
template <class Block>
class candidate_stream {
   public:
    using plan_type = typename Block::plan_type;

    // Throws std::bad_alloc when the window cannot be allocated.
    candidate_stream(const plan_type &plan, int block_len, int slots)
        : plan_(plan),
          block_len_(block_len),
          slot_count_(static_cast<uint64_t>(slots)),
          slots_(new slot[static_cast<size_t>(slots)]) {
        for (uint64_t i = 0; i < slot_count_; ++i) slots_[i].block.allocate(plan, block_len);
        spare_.allocate(plan, block_len);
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
                const uint64_t position = Block::candidate_steps * (k * static_cast<uint64_t>(block_len_) +
                                                                    static_cast<uint64_t>(r.consumed));
                if (done == n) {
                    stop();
                    return jumped(base_, position);
                }
                if (r.thrown) {
                    drain();
                    base = jumped(base_, position + Block::thrown_steps);  // the next candidate starts there
                    break;
                }
                release(k, n - done);
            }
        }
    }

   private:
    struct slot {
        Block block;
        std::atomic<uint64_t> ready{0};  // tag of the block it holds
    };

    // The claim word: a paused bit, the epoch, and the next block to claim.
    static constexpr uint64_t paused_bit = uint64_t{1} << 63;
    static constexpr int index_bits = 40;
    static constexpr uint64_t index_mask = (uint64_t{1} << index_bits) - 1;

    static uint64_t tag(uint64_t epoch, uint64_t k) { return ((epoch << index_bits) | k) + 1; }

    // Blocks enough for `draws` more draws, with the block type's margin
    // (and a block); beyond that, helpers would evaluate blocks the fill
    // never uses.  Should it fall short, the caller raises it as it goes,
    // one block at least ahead of the one it walks.
    uint64_t blocks_for(int draws) const {
        const double candidates = static_cast<double>(draws) * Block::candidates_per_draw(plan_) + 64.0;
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
    // blocks itself while it waits.  When there is none left to claim and
    // block k is still not ready after the spin, its helper is likely to have
    // lost its CPU (a shared host): the caller evaluates block k again, into
    // its spare, rather than wait for that helper.  The helper's copy still
    // lands in the slot, which no block claims until it has (slot_free).
    const Block &wait_for_block(uint64_t k) {
        slot &s = slots_[k % slot_count_];
        const uint64_t want = tag(epoch_, k);
        for (backoff wait;;) {
            const uint32_t seen = evaluated_.load(std::memory_order_acquire);
            if (s.ready.load(std::memory_order_acquire) == want) return s.block;
            if (try_evaluate()) continue;
            if (!wait.spinning()) {
                spare_.evaluate(plan_, block_start(k), block_len_);
                return spare_;
            }
            if (!wait.keep_spinning()) evaluated_.wait(seen, std::memory_order_acquire);
        }
    }

    // The state at block k's first candidate.
    uint64_t block_start(uint64_t k) const {
        return jumped(base_, Block::candidate_steps * k * static_cast<uint64_t>(block_len_));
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
    // taken) nor past the blocks the fill can use, and not before the
    // slot's last block has landed.
    bool claim(uint64_t *claimed) {
        uint64_t c = claim_.load(std::memory_order_seq_cst);
        for (;;) {
            const uint64_t k = c & index_mask;
            if ((c & paused_bit) || k >= consumed_.load(std::memory_order_acquire) + slot_count_ ||
                k >= wanted_.load(std::memory_order_acquire) || !slot_free(c))
                return false;
            if (claim_.compare_exchange_weak(c, c + 1, std::memory_order_seq_cst)) break;
        }
        *claimed = c;
        return true;
    }

    // Whether the slot of the block that claim word c names is free: its
    // block of one window before (in this epoch) has landed.  The caller
    // takes that block only once it has, or from its spare; an epoch starts
    // with no block in flight.
    bool slot_free(uint64_t c) const {
        const uint64_t k = c & index_mask;
        return k < slot_count_ || slots_[k % slot_count_].ready.load(std::memory_order_acquire) ==
                                      tag(c >> index_bits, k - slot_count_);
    }

    // Until this block is marked ready and in_flight_ drops, the caller
    // cannot start another epoch: base_ and the slot are ours to use.
    void evaluate_claimed(uint64_t c) {
        const uint64_t k = c & index_mask;
        slot &s = slots_[k % slot_count_];
        s.block.evaluate(plan_, block_start(k), block_len_);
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

    const plan_type &plan_;
    const int block_len_;
    const uint64_t slot_count_;
    const std::unique_ptr<slot[]> slots_;
    Block spare_;         // the caller's, for a block whose helper is late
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

// n >= 1 draws into out from *seed, by blocks of candidates on `workers`
// threads; *seed ends after the last candidate used.  `stretch` is the
// aligned stretch the fill expects between thrown candidates (infinity when
// none is thrown).  The blocks hold `block_len` candidates, or when that is
// 0, as many as the fill's size and its threads make worth one.  Returns
// false, having drawn nothing, when the window cannot be allocated.
template <class Block>
bool fill_by_candidate_blocks(const typename Block::plan_type &plan, double *out, int n, int workers,
                              double stretch, uint64_t *seed, int block_len = 0) {
    // A window of a few blocks per thread, sized to the draws wanted (with a
    // margin) and to the stretch that thrown candidates are likely to leave.
    // One thread evaluates each block as it needs it: one slot is enough,
    // small enough to come from the heap, not as fresh pages every call.
    const int slots = workers == 1 ? 1 : slots_per_worker * workers;
    const double wanted = std::min(static_cast<double>(n) * Block::candidates_per_draw(plan) + 64.0, stretch);
    if (block_len < 1)
        block_len =
            static_cast<int>(std::clamp(std::ceil(wanted / slots), double{min_block}, double{max_block}));
    std::optional<candidate_stream<Block>> stream;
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

}  // namespace
}  // namespace sampling::detail

#endif
