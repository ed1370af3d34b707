// pool.h - lending a call the pool's helper threads, and knowing when a
// thread is inside a call.
//
// Internal; defined in pool.cpp.  Every parallel operation of the library
// (the fills, the model runs) runs its workers through run_workers, so they
// share one pool of threads and one way to survive a thread that cannot be
// started; how many workers a call takes is workers.h's rule.
#ifndef SAMPLING_PARALLEL_POOL_H
#define SAMPLING_PARALLEL_POOL_H

#include <atomic>
#include <type_traits>

namespace sampling::detail {

// Whether the calling thread is inside a parallel call: a pool helper, or a
// thread running a model.  A call made there runs on that thread alone, so
// it can never wait for helpers busy with the call around it.
bool inside_call();

// Whether the calling thread is a helper in the child of a fork made from
// its model: the call it runs a seat of has no caller in this process, so
// it claims no more work, and ends the child once its seat is done.
bool orphaned_helper();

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

// Pool helpers lent to one call.  The constructor lends up to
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
    const unsigned forks;         // the process's forks when the call started: another count
                                  // means this is a child, without the helpers lent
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
