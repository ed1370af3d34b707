/* The example's model across MPI ranks, timed: run under
 *   mpirun -np R mpi_timing [simulations [total threads]]
 * each rank draws on total / R threads, so every run uses the same number
 * of cores.  The root prints the wall time of sample_model_mpi, the time of
 * the slices alone (every rank runs its slice into its own array, between
 * two barriers), and the gather alone (those slices sent to the root in
 * index order) with its share of the wall time. */
#include <stdio.h>
#include <stdlib.h>

#include "examples/project_cost.h"
#include "sampling/sampling_mpi.h"

int main(int argc, char **argv) {
    int rank, ranks, n = argc > 1 ? atoi(argv[1]) : 10000000, total = argc > 2 ? atoi(argv[2]) : 4;
    int threads, lo, hi, round, r;
    double *out = NULL, *mine, wall = 1e300, slices = 1e300, gather = 1e300, t0;
    int *counts, *displs;

    MPI_Init(&argc, &argv);
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    threads = total / ranks > 0 ? total / ranks : 1;
    lo = (int)((long long)n * rank / ranks);
    hi = (int)((long long)n * (rank + 1) / ranks);
    if (rank == 0) out = malloc((size_t)n * sizeof *out);
    mine = malloc((size_t)(hi - lo > 0 ? hi - lo : 1) * sizeof *mine);
    counts = malloc((size_t)ranks * sizeof *counts);
    displs = malloc((size_t)ranks * sizeof *displs);
    for (r = 0; r < ranks; ++r) {
        displs[r] = (int)((long long)n * r / ranks);
        counts[r] = (int)((long long)n * (r + 1) / ranks) - displs[r];
    }
    for (round = 0; round < 3; ++round) { /* the best of three */
        MPI_Barrier(MPI_COMM_WORLD);
        t0 = MPI_Wtime();
        sample_model_mpi(project_total, NULL, 2026, 0, out, n, threads, 0, MPI_COMM_WORLD);
        MPI_Barrier(MPI_COMM_WORLD);
        if (MPI_Wtime() - t0 < wall) wall = MPI_Wtime() - t0;
        t0 = MPI_Wtime();
        sample_model(project_total, NULL, 2026, (uint64_t)lo, mine, hi - lo, threads);
        MPI_Barrier(MPI_COMM_WORLD);
        if (MPI_Wtime() - t0 < slices) slices = MPI_Wtime() - t0;
        t0 = MPI_Wtime();
        MPI_Gatherv(mine, hi - lo, MPI_DOUBLE, out, counts, displs, MPI_DOUBLE, 0, MPI_COMM_WORLD);
        MPI_Barrier(MPI_COMM_WORLD);
        if (MPI_Wtime() - t0 < gather) gather = MPI_Wtime() - t0;
    }
    if (rank == 0)
        printf("%d ranks x %d threads, %d simulations: sample_model_mpi %.3f s, slices alone %.3f s, "
               "gather alone %.4f s (%.1f%% of the wall time)\n",
               ranks, threads, n, wall, slices, ranks > 1 ? gather : 0.0, ranks > 1 ? 100.0 * gather / wall : 0.0);
    free(counts);
    free(displs);
    free(out);
    free(mine);
    MPI_Finalize();
    return 0;
}
