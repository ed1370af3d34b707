// blocks.h - the one block scheduler: the workers of a call claim blocks of
// a range from a shared counter until none is left.
//
// Internal.  The fills of a fixed number of steps, the fills' in-place
// transforms and the model runs all spread their work this way; each
// decides for itself how many workers pay (workers.h) and how large a block
// is, and the blocks are the same whichever thread claims them, so no
// thread count changes a bit.
#ifndef SAMPLING_PARALLEL_BLOCKS_H
#define SAMPLING_PARALLEL_BLOCKS_H

#include <algorithm>
#include <atomic>

#include "sampling/parallel/pool.h"

namespace sampling::detail {

// Blocks of `size` items that cover [from, to), from < to: block b is
// [from + b * size, from + (b + 1) * size), the last one cut at `to`.
struct block_range {
    int from, to, size;
    int count() const { return (to - from - 1) / size + 1; }
};

// Runs on up to `workers` threads (run_workers: the caller is index 0, and
// a missing helper simply claims nothing): thread `index` calls
// on_thread(index, claim), and claim(range) calls range(lo, hi) for each
// block [lo, hi) it claims, in increasing order, until none is left.  A
// thread that cannot take part (a model's walker without its memory) does
// not call claim, and the others do its share.  Each helper runs its own
// copy of on_thread: a model call is opaque, so what the loop reads is read
// again after every call, and on another thread's stack it would share
// cache lines with the states that thread's model writes.  Returns whether
// any block was claimed.
template <typename OnThread>
bool run_blocks(int workers, block_range blocks, OnThread on_thread,
                late_helpers late = late_helpers::taken_back) {
    std::atomic<int> next{0};
    const int count = blocks.count();
    run_workers(
        workers,
        [&next, blocks, count, on_thread](int index) {
            const auto claim = [&next, blocks, count](auto &&range) {
                // A helper orphaned by a fork from its model stops: no caller
                // reads what it would walk (pool.h).
                while (!orphaned_helper()) {
                    const int b = next.fetch_add(1, std::memory_order_relaxed);
                    if (b >= count) return;
                    const int lo = blocks.from + b * blocks.size;
                    range(lo, lo + std::min(blocks.size, blocks.to - lo));  // no overflow near INT_MAX
                }
            };
            on_thread(index, claim);
        },
        late);
    return next.load(std::memory_order_relaxed) > 0;
}

// The same with one range function for every thread: range(lo, hi) for
// each block, on whichever thread claims it.
template <typename Range>
void spread_blocks(int workers, block_range blocks, const Range &range) {
    run_blocks(workers, blocks, [&range](int, const auto &claim) { claim(range); });
}

}  // namespace sampling::detail

#endif
