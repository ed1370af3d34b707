/* Prints the first state from the seed 1000 and whether a one-rank model run
 * gathered what sample_model gives. */
#include <stdio.h>

#include "sampling/sampling_mpi.h"

static double normal(void *context, uint64_t *seed) {
    (void)context;
    return sample_unit_normal(seed);
}

int main(int argc, char **argv) {
    double a[100], b[100];
    uint64_t seed = 1000;
    int same = 1, i;
    MPI_Init(&argc, &argv);
    sample_unit_uniform(&seed);
    sample_model_mpi(normal, NULL, 9, 0, a, 100, 1, 0, MPI_COMM_WORLD);
    sample_model(normal, NULL, 9, 0, b, 100, 1);
    for (i = 0; i < 100; ++i) same = same && a[i] == b[i];
    printf("%llu %d\n", (unsigned long long)seed, same);
    MPI_Finalize();
    return 0;
}
