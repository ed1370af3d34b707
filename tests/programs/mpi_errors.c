/* Run under mpirun with several ranks: every documented error returns the
 * same code on every rank, with the model never called, and the successful
 * runs give the root what one process's sample_model and array_histogram
 * give.  Exits 0 on every rank when all is well. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "sampling/sampling_mpi.h"

/* Only counted_normal raises this count. Models used in the successful runs leave it at zero, so
   expect_everywhere can demand zero after them too. */
static int calls = 0;
static double counted_normal(void *context, uint64_t *seed) {
    (void)context;
    ++calls;
    return sample_unit_normal(seed);
}
static double gamma_and_normal(void *context, uint64_t *seed) {
    (void)context;
    return sample_gamma(1.7, seed) + sample_unit_normal(seed);
}
static void two_outcomes(void *context, uint64_t *seed, double *row) {
    (void)context;
    row[0] = sample_beta(2, 5, seed);
    row[1] = sample_unit_uniform(seed);
}

static double labelled(void *context, sample_simulation *sim) {
    (void)context;
    /* Label 3 is asked for before label 0, so the run also covers labels taken out of numerical
       order. */
    return sample_gamma(1.7, sample_input(sim, 3)) + sample_unit_normal(sample_input(sim, 0));
}
static void labelled_rows(void *context, sample_simulation *sim, double *row) {
    (void)context;
    row[0] = sample_beta(2, 5, sample_input(sim, 1));
    /* 4095 is a label the run must accept; bad_label_once uses 5000 as one that must be refused. */
    row[1] = sample_unit_uniform(sample_input(sim, 4095));
}
/* A bad label in one simulation only, on whichever rank runs it. */
static double bad_label_once(void *context, sample_simulation *sim) {
    const uint64_t *s = sample_input(sim, 0);
    (void)context;
    /* The state is compared before anything is drawn from label 0, since a draw would advance *s.
       The run that uses this model has seed 3 and simulations 0 to 10006, so stream 7777 falls
       inside it and only that simulation asks for label 5000. */
    return *s == sample_model_state(3, 7777) ? sample_unit_uniform(sample_input(sim, 5000))
                                             : sample_unit_uniform(sample_input(sim, 0));
}

/* Two correlated labels drawn by their distributions, for the described
 * runs' plans. */
static void planned_rows(void *context, sample_simulation *sim, double *row) {
    /* The context is main's array of two distributions, and labels 2 and 9 must stay the ones main
       gives to sample_correlation_create. */
    const sampling_dist *d = context;
    row[0] = sample_input_dist(sim, 2, &d[0]);
    row[1] = sample_input_dist(sim, 9, &d[1]);
}
static int stop_watch(void *context, int64_t done, int64_t total) {
    (void)context, (void)done, (void)total;
    return 1;
}

/* The first two are set once in main, before any check. failures counts on each rank separately
   until the reduction at the end of main. */
static int rank, ranks, failures = 0;

/* Every rank's code must be `expected`, and no rank may have called the
 * model. */
static void expect_everywhere(const char *what, int got, int expected) {
    /* The maximum of the 0 or 1 flags acts as a logical or, so one bad rank makes any nonzero
       everywhere. The reduction is collective: every rank must reach the same checks in the same
       order, or the program hangs. */
    int mismatched = got != expected || calls != 0, any;
    MPI_Allreduce(&mismatched, &any, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    if (any) {
        /* Every rank reports, even one whose own code was right, so the output shows which ranks
           differed. */
        fprintf(stderr, "rank %d: %s: code %d (expected %d), %d calls\n", rank, what, got, expected, calls);
        ++failures;
    }
    /* Reset on each rank, so that one failed check doesn't spill into the next. */
    calls = 0;
}

int main(int argc, char **argv) {
    /* 10007 is prime, so two or more ranks can't have equal shares: with 4 ranks, 10007 = 4 * 2501
       + 3. */
    enum { n = 10007, bins = 9 };
    /* Room for n rows of two outcomes; static keeps about 320 kB off the stack. */
    static double out[2 * n], local[2 * n];
    uint64_t counts[bins], local_counts[bins], left = 0, local_left = 0;
    const uint64_t last = SAMPLING_MODEL_STREAMS;
    double *root_out;
    (void)argc;

    MPI_Init(&argc, &argv);
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    /* Other ranks pass no array, so each successful run also shows that only the root needs one. */
    root_out = rank == 0 ? out : NULL;

    /* Three streams remain from last - 3, and five are asked for. */
    expect_everywhere("a range past the last stream",
                      sample_model_mpi(counted_normal, NULL, 1, last - 3, root_out, 5, 2, 0, MPI_COMM_WORLD),
                      SAMPLING_ERROR_RANGE);
    expect_everywhere("a negative count",
                      sample_model_mpi(counted_normal, NULL, 1, 0, root_out, -1, 2, 0, MPI_COMM_WORLD),
                      SAMPLING_ERROR_COUNT);
    expect_everywhere("no array on the root",
                      sample_model_mpi(counted_normal, NULL, 1, 0, NULL, 5, 2, 0, MPI_COMM_WORLD),
                      SAMPLING_ERROR_NULL);
    /* The other ranks' arguments are valid, so they can return this error only if the ranks share
       what they found. */
    expect_everywhere("a null model on the last rank only",
                      sample_model_mpi(rank == ranks - 1 ? NULL : counted_normal, NULL, 1, 0, root_out, 5, 2,
                                       0, MPI_COMM_WORLD),
                      SAMPLING_ERROR_NULL);
    /* Ranks end at ranks - 1. Every rank passes a real array here, so a missing one can't be the
       cause. */
    expect_everywhere("a root that is not a rank",
                      sample_model_mpi(counted_normal, NULL, 1, 0, out, 5, 2, ranks, MPI_COMM_WORLD),
                      SAMPLING_ERROR_RANGE);
    /* A lone rank has nobody to disagree with: no rank 1 would exist to ask for 6. The condition
       is the same on all ranks, which keeps the collective calls matched. */
    if (ranks > 1)
        expect_everywhere(
            "ranks asking for different counts",
            sample_model_mpi(counted_normal, NULL, 1, 0, root_out, rank == 1 ? 6 : 5, 2, 0, MPI_COMM_WORLD),
            SAMPLING_ERROR_RANKS_DISAGREE);
    expect_everywhere("histogram bounds reversed",
                      sample_model_histogram_mpi(counted_normal, NULL, 1, 0, 100, 2, 1, -1, bins, counts,
                                                 &left, 0, MPI_COMM_WORLD),
                      SAMPLING_ERROR_BOUNDS);
    expect_everywhere("no histogram bins",
                      sample_model_histogram_mpi(counted_normal, NULL, 1, 0, 100, 2, -1, 1, 0, counts, &left,
                                                 0, MPI_COMM_WORLD),
                      SAMPLING_ERROR_COUNT);
    /* With a count of 0 the root may pass no array, unlike the same call with 5 above. */
    expect_everywhere("nothing to run",
                      sample_model_mpi(counted_normal, NULL, 1, 0, NULL, 0, 2, 0, MPI_COMM_WORLD),
                      SAMPLING_OK);

    /* Successful runs: the root against one process's results. */
    expect_everywhere("a run",
                      sample_model_mpi(gamma_and_normal, NULL, 77, 1234, root_out, n, 2, 0, MPI_COMM_WORLD),
                      SAMPLING_OK);
    /* This block makes no collective call, so the root may enter it alone. The comparison is bit
       for bit, against the same seed and first stream on one thread. */
    if (rank == 0) {
        sample_model(gamma_and_normal, NULL, 77, 1234, local, n, 1);
        if (memcmp(out, local, n * sizeof *out) != 0)
            fprintf(stderr, "the gathered run differs\n"), ++failures;
    }
    expect_everywhere("a run of rows",
                      sample_model_rows_mpi(two_outcomes, NULL, 2, 5, 0, root_out, n, 0, 0, MPI_COMM_WORLD),
                      SAMPLING_OK);
    if (rank == 0) {
        sample_model_rows(two_outcomes, NULL, 2, 5, 0, local, n, 1);
        if (memcmp(out, local, 2 * n * sizeof *out) != 0)
            fprintf(stderr, "the gathered rows differ\n"), ++failures;
    }
    expect_everywhere("a run of an input model",
                      sample_model_inputs_mpi(labelled, NULL, 77, 1234, root_out, n, 2, 0, MPI_COMM_WORLD),
                      SAMPLING_OK);
    if (rank == 0) {
        sample_model_inputs(labelled, NULL, 77, 1234, local, n, 1);
        if (memcmp(out, local, n * sizeof *out) != 0)
            fprintf(stderr, "the gathered input-model run differs\n"), ++failures;
    }
    expect_everywhere(
        "a run of an input model's rows",
        sample_model_inputs_rows_mpi(labelled_rows, NULL, 2, 5, 0, root_out, n, 0, 0, MPI_COMM_WORLD),
        SAMPLING_OK);
    if (rank == 0) {
        sample_model_inputs_rows(labelled_rows, NULL, 2, 5, 0, local, n, 1);
        if (memcmp(out, local, 2 * n * sizeof *out) != 0)
            fprintf(stderr, "the gathered input-model rows differ\n"), ++failures;
    }
    /* This error shows up only while the model runs, on one rank, yet all ranks must return it. */
    expect_everywhere("a bad label in one simulation",
                      sample_model_inputs_mpi(bad_label_once, NULL, 3, 0, root_out, n, 2, 0, MPI_COMM_WORLD),
                      SAMPLING_ERROR_LABEL);
    expect_everywhere("an input model past the last stream",
                      sample_model_inputs_mpi(labelled, NULL, 1, last, root_out, 1, 2, 0, MPI_COMM_WORLD),
                      SAMPLING_ERROR_RANGE);
    {
        const uint32_t labels[2] = {2, 9};
        const double rho[4] = {1, 0.6, 0.6, 1};
        sampling_dist d[2];
        sample_correlation *c = NULL;
        sample_run run, other;
        d[0] = dist_lognormal(1, 0.5), d[1] = dist_pert(1, 2, 6);
        sample_correlation_create(2, labels, rho, &c);
        /* Sets the fields that aren't assigned below, such as watch. */
        sample_run_init(&run);
        /* Neither first nor n is a multiple of the plan size: 300 = 4 * 64 + 44 and 10007 = 156 *
           64 + 23. */
        run.rows_model = planned_rows, run.k = 2, run.context = d, run.seed = 41, run.first = 300;
        run.threads = 2, run.plan = SAMPLING_PLAN_LATIN, run.plan_size = 64, run.correlation = c;
        expect_everywhere("a described run", sample_run_mpi(&run, root_out, n, 0, MPI_COMM_WORLD), SAMPLING_OK);
        if (rank == 0) {
            /* Changed on the root only, so the copies made from run below have threads = 1 there
               and 2 elsewhere. */
            run.threads = 1;
            sample_run_model(&run, local, n);
            if (memcmp(out, local, 2 * n * sizeof *out) != 0)
                fprintf(stderr, "the gathered described run differs\n"), ++failures;
        }
        other = run;
        other.watch = stop_watch;
        expect_everywhere("a watched described run", sample_run_mpi(&other, root_out, n, 0, MPI_COMM_WORLD),
                          SAMPLING_ERROR_UNSUPPORTED);
        /* A fresh copy drops the watch, which would otherwise bring its own error. */
        other = run;
        other.plan_size = rank == ranks - 1 ? 65 : 64;
        if (ranks > 1)
            expect_everywhere("ranks with different plans", sample_run_mpi(&other, root_out, n, 0, MPI_COMM_WORLD),
                              SAMPLING_ERROR_RANKS_DISAGREE);
        expect_everywhere("no description", sample_run_mpi(NULL, root_out, n, 0, MPI_COMM_WORLD),
                          SAMPLING_ERROR_NULL);
        /* run and other hold this pointer, so it is freed only after the last described run. */
        sample_correlation_free(c);
    }
    expect_everywhere("a histogram",
                      sample_model_histogram_mpi(gamma_and_normal, NULL, 77, 1234, n, 2, -1, 4, bins, counts,
                                                 &left, 0, MPI_COMM_WORLD),
                      SAMPLING_OK);
    if (rank == 0) {
        /* Simulated again because local holds the described run's rows by now. */
        sample_model(gamma_and_normal, NULL, 77, 1234, local, n, 1);
        array_histogram(local, n, -1, 4, bins, local_counts, &local_left);
        if (memcmp(counts, local_counts, sizeof counts) != 0 || left != local_left)
            fprintf(stderr, "the reduced histogram differs\n"), ++failures;
    }

    /* The root alone compares results, so its count is shared to make every rank exit with the
       same status. */
    MPI_Allreduce(MPI_IN_PLACE, &failures, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    if (rank == 0 && failures == 0) printf("MPI on %d ranks: every error agreed, every run exact\n", ranks);
    MPI_Finalize();
    return failures == 0 ? 0 : 1;
}
