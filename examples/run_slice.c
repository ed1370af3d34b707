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

/* The arguments, in their order: FIRST, COUNT, FILE, then the shared seed
 * and threads. */
enum { FIRST, COUNT, FILE_NAME, SEED, THREADS, ARGUMENTS };

static const struct project_cost_argument slice[] = {
    {"FIRST", ", the first simulation", 0, UINT64_MAX, 0, 0, 0},
    {"COUNT", ", how many simulations", 0, 2147483647ULL, 0, 0, 0},
    {"FILE", "the file the outcomes go to, as raw doubles", 0, 0, 1, 0, 0},
};
static const struct project_cost_tool tool = {
    "run_slice", "", "", slice, (int)(sizeof slice / sizeof *slice), PROJECT_COST_SEED_ARGUMENT, 0};

int main(int argc, char **argv) {
    unsigned long long v[ARGUMENTS], first, count;
    const char *text[ARGUMENTS];
    double *out;
    FILE *file;
    int status, written;
    status = project_cost_read(&tool, argc, argv, v, text);
    if (status != PROJECT_COST_RUN) return status;
    first = v[FIRST];
    count = v[COUNT];
    out = malloc((count > 0 ? count : 1) * sizeof *out);
    if (out == NULL) {
        fprintf(stderr, "run_slice: cannot hold %llu outcomes\n", count);
        return 1;
    }
    status = sample_model(project_total, NULL, v[SEED], first, out, (int)count, (int)v[THREADS]);
    if (status != SAMPLING_OK) {
        fprintf(stderr, "run_slice: the model run failed with code %d\n", status);
        free(out);
        return 1;
    }
    file = fopen(text[FILE_NAME], "wb");
    written = file != NULL && fwrite(out, sizeof *out, count, file) == count;
    if (file != NULL && fclose(file) != 0) written = 0;
    free(out);
    if (!written) {
        fprintf(stderr, "run_slice: cannot write %s\n", text[FILE_NAME]);
        return 1;
    }
    return 0;
}
