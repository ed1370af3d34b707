// chunks.h - the way every kind of model run spreads its simulations over
// threads: a timed probe on the calling thread, then chunks claimed by the
// workers that pay.
//
// Internal.  The plain and labelled runs, the sensitivity design and its
// reductions, and the Python extension's label states (label_states.h) walk
// their rows through run_chunked.
#ifndef SAMPLING_MODEL_CHUNKS_H
#define SAMPLING_MODEL_CHUNKS_H

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "sampling/model/caller_work.h"
#include "sampling/model/watch.h"
#include "sampling/parallel/blocks.h"
#include "sampling/parallel/workers.h"

namespace sampling::detail {

// A chunk is at most this many simulations, and at least as many as take
// least_chunk_seconds (as the calling thread measured them): the walker's
// start-up (one jump, up to a microsecond) is shared by all of them.
constexpr int largest_chunk = 1024;
constexpr double least_chunk_seconds = 30e-6;
// Chunks per thread, when the run is short enough to make chunks smaller:
// enough for a slow simulation on one thread to be made up by the others.
constexpr int chunks_per_worker = 16;
// The calling thread times the run's first simulations before it wakes any
// helper: at least this long, or until the rest is clearly too short to pay
// for helpers.
constexpr double probe_seconds = 20e-6;
// A watched run on one thread walks in pieces of this many simulations, so
// that its watch is called and a stop is seen between them.
constexpr int watched_piece = 64;

// Walks simulations from 0 on the calling thread, in pieces that double
// ([0, 1), [1, 2), [2, 4), ...: a walker that goes on from its last piece
// needs no jump, and one that jumps finds each piece's first index a power
// of 2, one matrix), until they have taken probe_seconds or all n are done;
// or, once the rest at the pace measured is too short to pay for helpers,
// it walks the rest too.  Returns the simulations walked and sets
// *seconds_each.
template <typename Walker>
int walk_timed(Walker &walker, int n, double *seconds_each) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    for (int done = 0;;) {
        const int hi = done == 0 ? 1 : done < n - done ? 2 * done : n;
        walker.walk(done, hi);
        done = hi;
        const double seconds = std::chrono::duration<double>(clock::now() - start).count();
        *seconds_each = seconds / done;
        if (done == n || seconds >= probe_seconds) return done;
        if (!helpers_pay(*seconds_each * (n - done))) {
            walker.walk(done, n);
            return n;
        }
    }
}

// A walker that starts no chunk once the caller's work has found the run
// unwanted (caller_work.h).
template <typename Walker>
struct skipping_walker {
    Walker inner;
    const caller_work *work;

    bool ready() const { return inner.ready(); }
    void walk(int lo, int hi) {
        if (!work->skipped()) inner.walk(lo, hi);
    }
};

// run_chunked's loop, walking at most `piece` simulations at a time where
// one thread walks the rest.  With `work`, the calling thread runs it once:
// after its timed first simulations and before it claims chunks of its own,
// so that the helpers walk meanwhile (or, with no helpers, before it walks
// the rest).
template <typename MakeWalker>
bool run_chunked_in(int n, int threads, const MakeWalker &make_walker, int piece,
                    const caller_work *work = nullptr) {
    threads = call_threads(threads);
    const call_scope inside;
    auto walker = make_walker();
    const bool ready = walker.ready();
    int done = 0, workers = 1;
    double each = 0.0;  // seconds a simulation, once measured
    if (threads == 1 || n <= 1) {
        workers = 1;
    } else if (ready) {
        done = walk_timed(walker, n, &each);
        if (done == n) {
            if (work != nullptr) work->run();
            return true;
        }
        workers = std::min(workers_for(each * (n - done), threads), n - done);
    } else {
        // Nothing to time: every thread tries, and the caller waits for the
        // helpers it was lent, late or not, since only they can walk.
        workers = std::min(resolve_threads(threads), n);
    }
    if (workers <= 1) {
        if (work != nullptr) work->run();
        if (!ready) return false;
        while (done < n) {
            const int hi = n - done > piece ? done + piece : n;
            walker.walk(done, hi);
            done = hi;
        }
        return true;
    }
    const int rest = n - done;
    const double timed = each > 0.0 ? std::min(least_chunk_seconds / each, double{largest_chunk}) : 1.0;
    const int chunk =
        std::clamp(std::max(rest / (workers * chunks_per_worker), static_cast<int>(timed)), 1, largest_chunk);
    auto *const own = ready ? &walker : nullptr;
    const bool claimed = run_blocks(
        workers, {done, n, chunk},
        [make_walker, own, work](int index, const auto &claim) {
            if (index == 0) {
                if (work != nullptr) work->run();
                if (own != nullptr) claim([own](int lo, int hi) { own->walk(lo, hi); });
                return;
            }
            auto mine = make_walker();
            if (mine.ready()) claim([&mine](int lo, int hi) { mine.walk(lo, hi); });
        },
        ready ? late_helpers::taken_back : late_helpers::awaited);
    return ready || claimed;
}

// Runs simulations [0, n) in chunks on up to `threads` threads (< 1: every
// CPU).  Each thread makes its own walker with make_walker() and calls
// walk(lo, hi) for every chunk [lo, hi) it claims, in increasing order, so
// models of uneven cost still balance.  A walker whose ready() is false (it
// could not get its memory) claims nothing; the others do its share.
// Returns false only when no thread had a ready walker, and then nothing
// was walked.
//
// Threads only where they pay: the calling thread walks the first
// simulations itself, timing them (walk_timed), and wakes helpers for the
// rest only when the time measured says they pay (workers_for).  A short
// run stays on the calling thread; which thread walks a simulation never
// changes its numbers.  Inside another call (from a model, or on a helper)
// the run stays on its thread, and models called here run their own calls
// inline.
//
// The chunks are claimed through run_blocks (parallel/blocks.h), whose
// helpers each hold their own copies of what the loop reads.
//
// With a watch (watch.h), every walker is watched, and a run on one thread
// walks in pieces of watched_piece; watch->completed() then tells how many
// leading simulations ran.
//
// With the caller's work (caller_work.h; not with a watch), the calling
// thread runs it once during the run, while its helpers walk, and once the
// work sets its skip flag no walker starts another chunk: what the run then
// left unwalked, and what it returns, are of no use.
template <typename MakeWalker>
bool run_chunked(int n, int threads, const MakeWalker &make_walker, run_watch *watch = nullptr,
                 const caller_work *work = nullptr) {
    if (work != nullptr) {
        const auto skipping = [&make_walker, work] {
            return skipping_walker<decltype(make_walker())>{make_walker(), work};
        };
        return run_chunked_in(n, threads, skipping, n, work);
    }
    if (watch != nullptr) {
        const auto watched = [&make_walker, watch] {
            return watched_walker<decltype(make_walker())>{make_walker(), watch};
        };
        return run_chunked_in(n, threads, watched, watched_piece);
    }
    return run_chunked_in(n, threads, make_walker, n);
}

}  // namespace sampling::detail

#endif
