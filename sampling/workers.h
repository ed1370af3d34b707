// workers.h - how many threads a call uses, and lending it the pool's.
//
// Internal.  Every parallel operation of the library (the fills, the model
// runs) decides its thread count here and runs its workers through
// run_workers, so they share one rule, one pool of threads and one way to
// survive a thread that cannot be started.
#ifndef SAMPLING_WORKERS_H
#define SAMPLING_WORKERS_H

#include <algorithm>
#include <atomic>
#include <type_traits>

namespace sampling::detail {

// The thread count for a call that asked for `threads`: every CPU this
// process may use (sampling_available_cpus) when it is below 1, and never
// more than that: threads beyond the CPUs only take turns, and each one
// costs a wake and, for the gamma family, a window.  1 asks nothing.
int resolve_threads(int threads);

// Whether the calling thread is inside a parallel call: a pool helper, or a
// thread running a model.  A call made there runs on that thread alone, so
// it can never wait for helpers busy with the call around it.
bool inside_call();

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

// Marks the calling thread as inside a call while it lives (nested scopes
// count).
class call_scope {
   public:
    call_scope();
    ~call_scope();
    call_scope(const call_scope &) = delete;
    call_scope &operator=(const call_scope &) = delete;
};

// What the caller does, once its own share is done, with the helpers lent
// to it that have not started yet: takes them back (the usual case: the
// work is done, or others are doing it), or waits for them (when only they
// can do the work).
enum class late_helpers { taken_back, awaited };

// Pool helpers lent to one call (pool.cpp).  The constructor lends up to
// workers - 1 idle helpers (starting threads while the pool has fewer than
// that), each to run seat(body, index) once with its own index from 1 on;
// the destructor takes back (or awaits) those that have not started yet and
// waits for the others.  Helpers that are busy with another call, or cannot
// be started, are simply missing.
class helper_call {
   public:
    using seat_fn = void (*)(void *body, int index);
    helper_call(int workers, seat_fn seat, void *body, late_helpers late);
    ~helper_call();
    helper_call(const helper_call &) = delete;
    helper_call &operator=(const helper_call &) = delete;

    const seat_fn seat;
    void *const body;
    const late_helpers late;
    std::atomic<int> running{0};  // seats lent and not yet finished or taken back
};

// Runs body(index) on up to `workers` threads, the caller being index 0.
// Threads that are missing (busy, late or never started) simply do not run
// their index: the bodies share their work through counters, so fewer
// threads only take longer.  Each helper runs its own copy of the body, on
// its own stack, as a freshly started thread did.
template <typename Body>
void run_workers(int workers, Body &&body, late_helpers late = late_helpers::taken_back) {
    using plain = std::remove_cvref_t<Body>;
    const call_scope inside;
    if (workers <= 1) {
        body(0);
        return;
    }
    const helper_call helpers(
        workers,
        [](void *b, int index) {
            plain mine = *static_cast<const plain *>(b);
            mine(index);
        },
        const_cast<plain *>(&body), late);
    body(0);
}

}  // namespace sampling::detail

#endif
