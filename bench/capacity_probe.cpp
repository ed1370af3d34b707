// capacity_probe - the capacity C of this machine right now, for timed
// programs in other languages (bench/python_draws.py): the libm-bound loop
// of capacity.h on 1 thread and on T threads, C = T * t1 / t_T.
//
// usage: capacity_probe [threads [rounds]]   (threads 0: every CPU)
// prints: threads t1 t_all C
#include <cstdio>
#include <cstdlib>

#include "capacity.h"
#include "sampling/sampling.h"

int main(int argc, char **argv) {
    int threads = argc > 1 ? std::atoi(argv[1]) : 0;
    const long rounds = argc > 2 ? std::atol(argv[2]) : 20000000;
    if (threads < 1) threads = sampling_available_cpus();
    const bench::capacity c = bench::measure_capacity(threads, rounds);
    std::printf("%d %.6f %.6f %.3f\n", threads, c.t1, c.t_all, c.c);
    return 0;
}
