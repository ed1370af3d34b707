/* What will the project cost?  The model of project_cost.h run across the
 * processes of an MPI job, each on the CPUs it may use; the root prints the
 * same report, byte for byte, as the one-process estimate for the same
 * arguments (with none, both use the same defaults).
 *
 *   mpirun -np 4 mpi_estimate [simulations [seed [threads]]]
 */
#include <stdio.h>
#include <stdlib.h>

#include "project_cost.h"
#include "sampling/sampling_mpi.h"

int main(int argc, char **argv) {
    struct project_cost_tool tool = {"mpi_estimate", "", "", NULL, 0, 0, 0};
    int rank = 0, n = 0, threads = 0, status, failed = 0;
    uint64_t seed = 0;
    double *total = NULL;

    MPI_Init(&argc, &argv);
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    /* Every rank reads the same command line; only the root speaks. */
    tool.quiet = rank != 0;
    status = project_cost_arguments(&tool, argc, argv, &n, &seed, &threads);
    if (status != PROJECT_COST_RUN) {
        MPI_Finalize();
        return status;
    }
    if (rank == 0) {
        total = malloc((size_t)n * sizeof *total);
        if (total == NULL) fprintf(stderr, "mpi_estimate: cannot hold %d totals\n", n);
    }
    /* A root without its array passes NULL: every rank then returns the
     * same error, and none is left waiting. */
    status = sample_model_mpi(project_total, NULL, seed, 0, total, n, threads, 0, MPI_COMM_WORLD);
    if (status != SAMPLING_OK) {
        if (rank == 0) fprintf(stderr, "mpi_estimate: the model run failed with code %d\n", status);
        failed = 1;
    } else if (rank == 0) {
        failed = project_cost_report(total, n, stdout);
    }
    free(total);
    MPI_Finalize();
    return failed;
}
