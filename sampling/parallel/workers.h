// workers.h - how many workers a call takes: threads only where they pay.
//
// Internal, inline.  Every parallel operation of the library (the fills,
// the model runs) decides its worker count here, from the time its work
// would take on one thread, and runs them through run_workers (pool.h).
#ifndef SAMPLING_PARALLEL_WORKERS_H
#define SAMPLING_PARALLEL_WORKERS_H

#include <algorithm>

#include "sampling/parallel/cpus.h"
#include "sampling/parallel/pool.h"

namespace sampling::detail {

// The thread count a call starting here may ask for: `threads`, or 1
// inside a call.  Every parallel operation applies it first.
inline int call_threads(int threads) { return inside_call() ? 1 : threads; }

// Threads only where they pay.  Helpers pay only for work of at least
// least_parallel_seconds on one thread, and each worker's share must be at
// least seconds_per_worker.  Waking a helper costs its waker about 10 us on
// the virtual machines measured, and the helper takes from 40 us to
// milliseconds to run; the caller works on meanwhile and never waits for
// one that has not started, so what a call can lose to helpers that come
// late is about one wake each.
constexpr double least_parallel_seconds = 400e-6;
constexpr double seconds_per_worker = 100e-6;

// Whether work that would take `seconds` on one thread is enough to pay for
// waking helpers at all.
inline bool helpers_pay(double seconds) { return seconds >= least_parallel_seconds; }

// The workers for a call whose work would take `seconds` on one thread: 1
// (without asking the CPU rule) below least_parallel_seconds; otherwise
// resolve_threads(threads), fewer when the work would give each too small a
// share.  Inline, so a small call costs no more than the comparison.
inline int workers_for(double seconds, int threads) {
    if (threads == 1 || !helpers_pay(seconds)) return 1;
    const int cpus = resolve_threads(threads);
    const double shares = seconds / seconds_per_worker;
    return shares >= cpus ? cpus : std::max(1, static_cast<int>(shares));
}

}  // namespace sampling::detail

#endif
