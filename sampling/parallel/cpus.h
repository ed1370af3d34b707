// cpus.h - the thread count a call may use: the CPUs this process may use.
//
// Internal; defined in cpus.cpp, beside sampling.h's sampling_available_cpus
// (the affinity mask, limited by a cgroup CPU quota).
#ifndef SAMPLING_PARALLEL_CPUS_H
#define SAMPLING_PARALLEL_CPUS_H

namespace sampling::detail {

// The thread count for a call that asked for `threads`: every CPU this
// process may use (sampling_available_cpus) when it is below 1, and never
// more than that: threads beyond the CPUs only take turns, and each one
// costs a wake and, for the gamma family, a window.  1 asks nothing.
int resolve_threads(int threads);

}  // namespace sampling::detail

#endif
