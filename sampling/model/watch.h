// watch.h - a caller's watch over a model run: progress reported from the
// calling thread, and a stop it can ask for between chunks.
//
// Internal.  run_chunked (chunks.h) wraps each thread's walker in a
// watched_walker when a run has a watch.  A stop never cuts a chunk: every
// chunk a thread has begun is walked to its end, and chunks claimed after
// the stop are skipped.  The chunks below the first one skipped were all
// walked, so the run has completed that prefix of its simulations; chunks
// past it may have been walked too, and are simply not counted.
#ifndef SAMPLING_MODEL_WATCH_H
#define SAMPLING_MODEL_WATCH_H

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace sampling::detail {

// The caller's function: called with (context, done, total); nonzero asks
// the run to stop.
using watch_fn = int (*)(void *context, int64_t done, int64_t total);

// The watch's shared state over one run of `total` simulations.
class run_watch {
   public:
    // The calling thread calls the watch at most this often.
    static constexpr double seconds_between_calls = 0.05;

    run_watch(watch_fn fn, void *context, int total)
        : fn_(fn),
          context_(context),
          total_(total),
          first_skipped_(total),
          caller_(std::this_thread::get_id()),
          last_call_(std::chrono::steady_clock::now()) {}

    bool stopped() const { return stop_.load(std::memory_order_relaxed); }

    // The leading simulations every one of which ran: all of them unless
    // the run stopped.
    int completed() const { return first_skipped_.load(std::memory_order_relaxed); }

    // A chunk [lo, hi) was walked: counts it, and on the calling thread
    // calls the watch when it is due.
    void walked(int lo, int hi) {
        const int64_t done = walked_.fetch_add(hi - lo, std::memory_order_relaxed) + (hi - lo);
        if (std::this_thread::get_id() != caller_) return;
        const auto now = std::chrono::steady_clock::now();
        if (std::chrono::duration<double>(now - last_call_).count() < seconds_between_calls) return;
        last_call_ = now;
        if (fn_(context_, done, total_) != 0) stop_.store(true, std::memory_order_relaxed);
    }

    // A chunk [lo, hi) claimed after the stop, not walked.
    void skipped(int lo) {
        int seen = first_skipped_.load(std::memory_order_relaxed);
        while (lo < seen && !first_skipped_.compare_exchange_weak(seen, lo, std::memory_order_relaxed)) {
        }
    }

   private:
    watch_fn fn_;
    void *context_;
    int64_t total_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> walked_{0};
    std::atomic<int> first_skipped_;
    std::thread::id caller_;
    std::chrono::steady_clock::time_point last_call_;  // the calling thread's alone
};

// A walker that walks its chunks while the run is not stopped.
template <typename Walker>
struct watched_walker {
    Walker inner;
    run_watch *watch;

    bool ready() const { return inner.ready(); }

    void walk(int lo, int hi) {
        if (watch->stopped()) {
            watch->skipped(lo);
            return;
        }
        inner.walk(lo, hi);
        watch->walked(lo, hi);
    }
};

}  // namespace sampling::detail

#endif
