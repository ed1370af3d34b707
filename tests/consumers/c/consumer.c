/* A C program built against the installed library through pkg-config. */
#include <stdio.h>

#include "sampling/sampling.h"

int main(void) {
    uint64_t seed = 1000;
    double x[1000];
    sample_unit_uniform(&seed);
    sample_fill_normal(0.0, 1.0, x, 1000, 2, &seed);
    seed = 1000;
    sample_unit_uniform(&seed);
    printf("%llu %d\n", (unsigned long long)seed, x[0] == x[0]);
    return 0;
}
