/* One slice of a run, as a separate job would do it: simulations
 * first .. first + count - 1 of the project-cost model, written to a file as
 * raw doubles.  Slices written by separate processes (a batch scheduler's
 * job array, say) and concatenated in order are the very bytes of one run
 * over the whole range.
 *
 *   run_slice FIRST COUNT FILE [seed [threads]]
 */
#include <stdio.h>
#include <stdlib.h>

#include "project_cost.h"
#include "sampling/sampling.h"

int main(int argc, char **argv) {
    unsigned long long first, count, seed = PROJECT_COST_SEED, threads = 0;
    double *out;
    FILE *file;
    int status, written;
    if (argc < 4 || argc > 6 || project_cost_number(argv[1], 0, UINT64_MAX, &first) != 0 ||
        project_cost_number(argv[2], 0, 2147483647ULL, &count) != 0 ||
        (argc > 4 && project_cost_number(argv[4], 0, UINT64_MAX, &seed) != 0) ||
        (argc > 5 && project_cost_number(argv[5], 0, 1024, &threads) != 0)) {
        fprintf(stderr, "usage: run_slice FIRST COUNT FILE [seed [threads]]\n");
        return 2;
    }
    out = malloc((count > 0 ? count : 1) * sizeof *out);
    if (out == NULL) {
        fprintf(stderr, "run_slice: cannot hold %llu outcomes\n", count);
        return 1;
    }
    status = sample_model(project_total, NULL, seed, first, out, (int)count, (int)threads);
    if (status != SAMPLING_OK) {
        fprintf(stderr, "run_slice: the model run failed with code %d\n", status);
        free(out);
        return 1;
    }
    file = fopen(argv[3], "wb");
    written = file != NULL && fwrite(out, sizeof *out, count, file) == count;
    if (file != NULL && fclose(file) != 0) written = 0;
    free(out);
    if (!written) {
        fprintf(stderr, "run_slice: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
