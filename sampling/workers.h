// workers.h - how many threads a call uses, and starting them.
//
// Internal.  Every parallel operation of the library (the fills, the model
// runs) decides its thread count here and runs its workers through
// run_workers, so they share one rule and one way to survive a thread that
// cannot be started.
#ifndef SAMPLING_WORKERS_H
#define SAMPLING_WORKERS_H

#include <cstddef>
#include <thread>
#include <vector>

namespace sampling::detail {

// The thread count for a call that asked for `threads`: every CPU this
// process may use (sampling_available_cpus) when it is below 1, and never
// more than that: threads beyond the CPUs only take turns, and each one
// costs a start, a stack and, for the gamma family, a window.
int resolve_threads(int threads);

// Runs body(index) on up to `workers` threads, the caller being index 0.
// Threads that cannot be started are simply missing: the bodies share their
// work through counters, so fewer threads only take longer.
template <typename Body>
void run_workers(int workers, Body &&body) {
    std::vector<std::thread> pool;
    try {
        pool.reserve(static_cast<size_t>(workers));
        for (int w = 1; w < workers; ++w) pool.emplace_back(body, w);
    } catch (...) {
        // Out of threads or memory: go on with those that started.
    }
    body(0);
    for (auto &t : pool) t.join();
}

}  // namespace sampling::detail

#endif
