// model.h - what every kind of model run shares: the checks of its
// arguments (also made by the run across MPI processes, which must agree on
// them before any rank starts) and the way its simulations are spread over
// threads.
#ifndef SAMPLING_MODEL_H
#define SAMPLING_MODEL_H

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "sampling/workers.h"

namespace sampling::detail {

// The status sample_model returns for these arguments before it calls
// anything: SAMPLING_OK or one of its documented errors.
int check_model_run(bool have_model, bool have_out, uint64_t first, int n);

// A chunk is at most this many simulations: the walker's start-up (one jump,
// under a microsecond) is shared by all of them.
constexpr int largest_chunk = 1024;
// Chunks per thread, when the run is short enough to make chunks smaller:
// enough for a slow simulation on one thread to be made up by the others.
constexpr int chunks_per_worker = 16;

// Runs simulations [0, n) in chunks on up to `threads` threads (< 1: every
// CPU).  Each thread makes its own walker with make_walker() and calls
// walk(lo, hi) for every chunk [lo, hi) it claims from a shared counter, in
// increasing order, so models of uneven cost still balance; on one thread
// the one walker walks [0, n) at once.  A walker whose ready() is false (it
// could not get its memory) claims nothing; the others do its share.
// Returns false only when no thread had a ready walker, and then nothing
// was walked.  Inside another call (from a model, or on a helper) the run
// stays on its thread, and models called here run their own calls inline.
//
// Each worker holds its own copies of what the loop reads: a model call is
// opaque, so those are read again after every call, and on another thread's
// stack they would share cache lines with the states that thread's model
// writes.
template <typename MakeWalker>
bool run_chunked(int n, int threads, const MakeWalker &make_walker) {
    const int workers = std::min(resolve_threads(call_threads(threads)), n);
    const call_scope inside;
    if (workers <= 1) {
        auto walker = make_walker();
        if (!walker.ready()) return false;
        walker.walk(0, n);
        return true;
    }
    const int chunk = std::clamp(n / (workers * chunks_per_worker), 1, largest_chunk);
    const int chunks = (n - 1) / chunk + 1;
    std::atomic<int> next{0};
    run_workers(workers, [&next, n, chunk, chunks, make_walker](int) {
        auto walker = make_walker();
        if (!walker.ready()) return;
        for (int c; (c = next.fetch_add(1, std::memory_order_relaxed)) < chunks;) {
            const int lo = c * chunk;
            walker.walk(lo, lo + std::min(chunk, n - lo));  // no overflow near INT_MAX
        }
    });
    return next.load(std::memory_order_relaxed) > 0;
}

}  // namespace sampling::detail

#endif
