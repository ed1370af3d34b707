// A smaller affinity mask for the tests that follow one: the first CPUs of
// the calling thread's own.
#ifndef SAMPLING_TESTS_CPUS_H
#define SAMPLING_TESTS_CPUS_H

#include <sched.h>

namespace cpus {

// The first `count` CPUs of this thread's mask, or false if it has fewer.
inline bool first_cpus(int count, cpu_set_t *set) {
    cpu_set_t mine;
    CPU_ZERO(set);
    if (sched_getaffinity(0, sizeof mine, &mine) != 0) return false;
    int taken = 0;
    for (int c = 0; c < CPU_SETSIZE && taken < count; ++c)
        if (CPU_ISSET(c, &mine)) CPU_SET(c, set), ++taken;
    return taken == count;
}

}  // namespace cpus

#endif
