// pool.cpp - helper threads that outlive a call (pool.h).
//
// The pool holds threads and nothing else: no states, no draws, no memory of
// a call once it returns.  A helper is started the first time a call wants
// more helpers than the pool has (never more than the CPUs the process may
// use, less the caller), and is parked between calls: it blocks on its own
// wake word (a futex) until a call lends it a seat.
//
// A call takes the helpers idle at its start, so calls from several user
// threads at once share the pool; one that finds none idle runs on its own
// thread.  A call from inside a call runs inline (call_threads, workers.h), so a helper
// never waits for another helper.
//
// Waking a parked thread costs its waker about 10 us on the virtual machines
// this runs on, and the thread may take from 40 us to a few milliseconds to
// run (its virtual CPU may have to be scheduled first).  So the caller wakes
// its helpers itself, all at once, rather than through helpers woken first
// (that would add their latencies up), and it never waits for a helper that
// has not started: when its own share is done it takes back the seats not
// yet started, and waits only for the helpers still running theirs.
//
// Who writes what: every field of the pool and of a helper except its wake
// word is written under `lock`, and so is a call's `running` except where a
// helper lowers it.  A seat is idle, lent (waiting for its helper to run) or
// running.  A helper, woken, takes the lock to start its seat (or finds it
// taken back and parks again), runs it without the lock, lowers the call's
// `running` (acquire-release: the caller reads it with acquire, so the
// seat's writes are visible), and from then on never touches the call
// again, so the caller may return as soon as it reads zero; then, under the
// lock, it parks itself and, if it lowered `running` to zero, signals `done`
// for a caller that blocked.  The wake word is only a signal: a bump
// (release) after the lock is released, and the helper's wait (acquire);
// what it means is read under the lock.
//
// fork: the child has only the forking thread, so its pool starts empty (the
// lock, held across the fork, is released there and the condition renewed)
// and its later calls start helpers of their own.  A call interrupted by the
// fork (forked from a model) waits in the child for none of the helpers it
// was lent: they are not there (a call remembers the fork count it started
// at).  A child forked on a helper has no caller to return to: its thread
// gets back the signal mask of the thread that started the helper, its run
// claims no more chunks, and when its seat is done the child ends with
// _exit(0) (threads.h).
// exit: the handler closes the pool (later calls run inline) and, when every
// helper is parked, wakes them to leave and joins them; a helper still
// running (exit called from inside a model) is left to the process's end.
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "sampling/parallel/backoff.h"
#include "sampling/parallel/pool.h"

using sampling::detail::helper_call;

namespace {

constexpr int most_helpers = 1023;  // resolve_threads gives at most 1024 threads

thread_local int call_depth = 0;     // scopes of calls open on this thread
thread_local int helper_index = -1;  // a pool helper's index; -1 on the program's threads
thread_local bool orphan = false;    // a helper in the child of a fork: its call's caller is not there

enum class seat_state : uint8_t { idle, lent, running };

struct helper {
    std::atomic<uint32_t> wake{0};  // bumped to wake it
    seat_state state = seat_state::idle;
    bool leave = false;           // the pool is closing: return
    helper_call *call = nullptr;  // while lent or running
    int seat = 0;                 // the index its call's body runs with
    unsigned mask_version = 0;    // the pool's mask it runs on
    pthread_t thread{};
    sigset_t starter_mask{};  // the signals its starter blocked: a child forked on it gets them
};

struct pool_state {
    // Held for a few hundred nanoseconds at a time, by a helper starting or
    // parking its seat and by a caller lending or taking back: a waiter
    // spins for it briefly rather than sleep (being woken again can take
    // milliseconds on a virtual machine).
#ifdef PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP
    pthread_mutex_t lock = PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP;
#else
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
#endif
    pthread_cond_t done = PTHREAD_COND_INITIALIZER;  // a call's `running` reached 0
    int started = 0;                                 // helpers[0, started) exist
    int idle_count = 0;
    int idle[most_helpers] = {};
    bool closed = false;  // after exit: calls run inline
    unsigned forks = 0;   // forks this process is the child of (counted in the child)
    // The CPUs helpers run on: the latest caller's affinity mask, so
    // helpers follow a process whose mask changes, as new threads would.
    cpu_set_t mask{};
    unsigned mask_version = 0;
    helper helpers[most_helpers];
};

constinit pool_state pool;

class locked {
   public:
    locked() { pthread_mutex_lock(&pool.lock); }
    ~locked() { pthread_mutex_unlock(&pool.lock); }
    locked(const locked &) = delete;
    locked &operator=(const locked &) = delete;
};

void wake(int index) {
    helper &h = pool.helpers[index];
    h.wake.fetch_add(1, std::memory_order_release);
    h.wake.notify_one();
}

// Under the lock: back to the idle list.
void park(int index) {
    helper &h = pool.helpers[index];
    h.state = seat_state::idle;
    h.call = nullptr;
    pool.idle[pool.idle_count++] = index;
}

void *helper_main(void *arg) {
    const int index = static_cast<int>(reinterpret_cast<intptr_t>(arg));
    helper &h = pool.helpers[index];
    helper_index = index;
    uint32_t seen = 0;
    for (;;) {
        helper_call *call = nullptr;
        int seat = 0;
        bool new_mask = false;
        cpu_set_t mask;
        {
            const locked hold;
            if (h.leave) return nullptr;
            if (h.state == seat_state::lent) {
                h.state = seat_state::running;
                call = h.call;
                seat = h.seat;
                if (h.mask_version != pool.mask_version) {
                    h.mask_version = pool.mask_version;
                    mask = pool.mask;
                    new_mask = true;
                }
            }
        }
        if (call != nullptr) {
            if (new_mask) sched_setaffinity(0, sizeof mask, &mask);
            call->seat(call->body, seat);
            if (orphan) _exit(0);  // forked from its model: no caller, no pool here
            // The call may return as soon as its count reaches 0: it is not
            // touched again.  A caller that blocked waits under the lock.
            const bool last = call->running.fetch_sub(1, std::memory_order_acq_rel) == 1;
            const locked hold;
            park(index);
            if (last) pthread_cond_broadcast(&pool.done);
        }
        // Parked (or woken for a seat already taken back): wait for a wake.
        uint32_t now;
        while ((now = h.wake.load(std::memory_order_acquire)) == seen)
            h.wake.wait(seen, std::memory_order_acquire);
        seen = now;
    }
}

// Under the lock: starts helper `started` on seat `seat` of `call`; false if
// the thread cannot be started.  Helpers block every signal, so the
// program's signals go to its own threads.
bool start_helper(helper_call *call, int seat) {
    const int index = pool.started;
    helper &h = pool.helpers[index];
    h.state = seat_state::lent;
    h.leave = false;
    h.call = call;
    h.seat = seat;
    h.mask_version = pool.mask_version;  // it inherits its creator's mask
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &h.starter_mask);
    const int failed =
        pthread_create(&h.thread, nullptr, helper_main, reinterpret_cast<void *>(intptr_t{index}));
    pthread_sigmask(SIG_SETMASK, &h.starter_mask, nullptr);
    if (failed != 0) {
        h.state = seat_state::idle;
        h.call = nullptr;
        return false;
    }
    ++pool.started;
    return true;
}

// The child of a fork has only the thread that forked: no helpers.  Forked
// on a helper, that thread is an orphan that signals can reach again.
void prepare_fork() { pthread_mutex_lock(&pool.lock); }
void parent_after_fork() { pthread_mutex_unlock(&pool.lock); }
void child_after_fork() {
    ++pool.forks;
    if (helper_index >= 0) {
        orphan = true;
        pthread_sigmask(SIG_SETMASK, &pool.helpers[helper_index].starter_mask, nullptr);
    }
    for (int i = 0; i < pool.started; ++i) {
        helper &h = pool.helpers[i];
        h.wake.store(0, std::memory_order_relaxed);
        h.state = seat_state::idle;
        h.call = nullptr;
    }
    pool.started = 0;
    pool.idle_count = 0;
    pthread_cond_init(&pool.done, nullptr);  // waiters of the parent are not here
    pthread_mutex_unlock(&pool.lock);
}

// At exit (or when a shared library holding the pool is unloaded).
void close_pool() {
    int leaving = 0;
    {
        const locked hold;
        pool.closed = true;
        if (pool.idle_count != pool.started) return;  // a helper is running: leave them all
        leaving = pool.started;
        for (int i = 0; i < leaving; ++i) pool.helpers[i].leave = true;
        pool.started = 0;
        pool.idle_count = 0;
    }
    for (int i = 0; i < leaving; ++i) {
        wake(i);
        pthread_join(pool.helpers[i].thread, nullptr);
    }
}

void install_handlers() {
    pthread_atfork(prepare_fork, parent_after_fork, child_after_fork);
    std::atexit(close_pool);
}

// Waits until `running` reaches 0: the helpers still running finish within
// a chunk or a block.
void wait_for_seats(const std::atomic<int> &running) {
    for (sampling::detail::backoff wait; running.load(std::memory_order_acquire) != 0;) {
        if (wait.keep_spinning()) continue;
        const locked hold;
        while (running.load(std::memory_order_acquire) != 0) pthread_cond_wait(&pool.done, &pool.lock);
        return;
    }
}

}  // namespace

namespace sampling::detail {

bool inside_call() { return call_depth > 0 || helper_index >= 0; }

bool orphaned_helper() { return orphan; }

call_scope::call_scope() { ++call_depth; }
call_scope::~call_scope() { --call_depth; }

helper_call::helper_call(int workers, seat_fn seat_body, void *body_, late_helpers late_)
    : seat(seat_body), body(body_), late(late_), forks(pool.forks) {
    const int wanted = std::min(workers - 1, most_helpers);
    if (wanted < 1 || helper_index >= 0) return;
    static pthread_once_t handlers = PTHREAD_ONCE_INIT;
    pthread_once(&handlers, install_handlers);
    cpu_set_t mine;
    const bool have_mask = sched_getaffinity(0, sizeof mine, &mine) == 0;
    int parked[most_helpers];  // the helpers taken from the idle list, to wake
    int lent = 0, woken = 0;
    {
        const locked hold;
        if (pool.closed) return;
        if (have_mask && !CPU_EQUAL(&mine, &pool.mask)) {
            pool.mask = mine;
            ++pool.mask_version;
        }
        while (lent < wanted && pool.idle_count > 0) {
            const int index = pool.idle[--pool.idle_count];
            helper &h = pool.helpers[index];
            h.state = seat_state::lent;
            h.call = this;
            h.seat = ++lent;
            parked[woken++] = index;
        }
        // New threads start on their seat at once.
        while (lent < wanted && pool.started < most_helpers && start_helper(this, lent + 1)) ++lent;
        running.store(lent, std::memory_order_relaxed);
    }
    for (int i = 0; i < woken; ++i) wake(parked[i]);
}

helper_call::~helper_call() {
    if (running.load(std::memory_order_acquire) == 0) return;
    if (forks != pool.forks) return;  // the child of a fork from a model: its helpers are not here
    if (late == late_helpers::taken_back) {
        const locked hold;
        for (int i = 0; i < pool.started; ++i) {
            helper &h = pool.helpers[i];
            if (h.call == this && h.state == seat_state::lent) {
                park(i);
                running.fetch_sub(1, std::memory_order_relaxed);
            }
        }
    }
    wait_for_seats(running);
}

}  // namespace sampling::detail
