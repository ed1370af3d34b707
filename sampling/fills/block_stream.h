// block_stream.h - the fills whose draws take a varying number of steps,
// by blocks of items evaluated ahead on helper threads: the gamma family's
// aligned candidates (gamma_block.h), Student's t's positions
// (student_t_block.h) and the rejection counts' candidates
// (count_fills.cpp).  The calling thread chains the blocks in order.
//
// Internal; everything here has internal linkage.
#ifndef SAMPLING_FILLS_BLOCK_STREAM_H
#define SAMPLING_FILLS_BLOCK_STREAM_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>

#include "sampling/parallel/backoff.h"
#include "sampling/parallel/pool.h"
#include "sampling/rng/jump.h"

namespace sampling::detail {
namespace {

// How a block's draws end: those it finished, the items it used (at a
// breaking item, that item's index), whether it broke the alignment, and
// how the draw in progress stands for the next block.
template <class Entry>
struct block_result {
    int completed;
    int consumed;
    bool thrown;
    Entry end;
};

// Helpers evaluate (and walk ahead) blocks of items, into a window of
// slots, no further than the blocks the fill can use; the calling thread
// takes the blocks in order, copies their draws and frees each slot for the
// block one window further on.  Where a block's walk breaks the items'
// alignment (the gamma family's thrown candidate, v <= 0), the caller stops
// the claims, waits for the blocks in flight, and starts a new stretch (an
// epoch) at the exact position where the next item begins.
//
// The Block type: plan_type, entry_type (how a draw stands when a block
// begins), item_steps (the steps from one item of a block to the next),
// restart_steps (from a breaking item to the next epoch's first),
// slots_per_worker, min_len and max_len (items a block), items_for(plan,
// draws), and the members allocate, evaluate and take_draws of
// candidate_block (gamma_block.h).
//
// Who writes what: the caller alone writes base_ and epoch_, and only while
// no block is in flight (claims paused and in_flight_ at 0, or before the
// first claim); a helper (or the caller, while it waits) that has claimed
// block k owns slot k % slots until it publishes the block's tag in the
// slot's `ready` (release), which the caller reads (acquire) before it
// takes the block; the caller frees the slot by raising consumed_.
template <class Block>
class block_stream {
   public:
    // Throws std::bad_alloc when the window cannot be allocated.
    using plan_type = typename Block::plan_type;
    using entry_type = typename Block::entry_type;
    using result_type = block_result<entry_type>;

    block_stream(const plan_type &plan, int block_len, int slots)
        : plan_(plan),
          block_len_(block_len),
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
    // state after the last item used.
    uint64_t consume(double *out, int n, uint64_t start) {
        entry_type st{};
        int done = 0;
        for (uint64_t base = start;;) {
            start_epoch(base, n - done);
            for (uint64_t k = 0;; ++k) {
                const result_type r =
                    wait_for_block(k).take_draws(plan_, block_len_, st, n - done, out + done);
                done += r.completed;
                st = r.end;
                const uint64_t position = Block::item_steps * (k * static_cast<uint64_t>(block_len_) +
                                                               static_cast<uint64_t>(r.consumed));
                if (done == n) {
                    stop();
                    return jumped(base_, position);
                }
                if (r.thrown) {
                    drain();
                    base = jumped(base_, position + Block::restart_steps);  // the next item starts there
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

    // Blocks enough for `draws` more draws (the block's estimate has a
    // margin, and a block more); beyond that, helpers would evaluate blocks
    // the fill never uses.  Should it fall short, the caller raises it as it
    // goes, one block at least ahead of the one it walks.
    uint64_t blocks_for(int draws) const {
        return static_cast<uint64_t>(std::ceil(Block::items_for(plan_, draws) / block_len_)) + 1;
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
    const Block &wait_for_block(uint64_t k) {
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
        s.block.evaluate(plan_, jumped(base_, Block::item_steps * k * static_cast<uint64_t>(block_len_)),
                         block_len_);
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
    uint64_t base_ = 0;   // the state at the epoch's first item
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

// n draws by blocks of the Block type on `workers` threads, the calling
// thread among them.  Returns false, having drawn nothing, when the window
// cannot be allocated.  A `given_len` >= 1 makes the blocks that long
// whatever the fill's size, so that tests can put a fill's end on either
// side of a block's edge.
template <class Block>
bool fill_by_blocks(const typename Block::plan_type &plan, double *out, int n, int workers, double most_items,
                    uint64_t *seed, int given_len = 0) {
    // A window of a few blocks per thread, sized to the draws wanted (with a
    // margin) and to `most_items`, the stretch an epoch is likely to last.
    // One thread evaluates each block as it needs it: one slot is enough,
    // small enough to come from the heap, not as fresh pages every call.
    const int slots = workers == 1 ? 1 : Block::slots_per_worker * workers;
    const double wanted = std::min(Block::items_for(plan, n), most_items);
    const int block_len =
        given_len >= 1 ? given_len
                       : static_cast<int>(std::clamp(std::ceil(wanted / slots), double{Block::min_len},
                                                     double{Block::max_len}));
    std::optional<block_stream<Block>> stream;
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
