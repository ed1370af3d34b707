/*
 * sampling_mpi.h - model runs across the processes of an MPI communicator.
 *
 * Optional: built when MPI is found, as the target sampling::mpi.  Simulation
 * i draws from the stream of (seed, i) whichever process runs it, so a run
 * split over R ranks, each on the CPUs it may use, gives the root exactly the
 * array one process's sample_model gives, for any R and any thread counts
 * (with the same math library on every machine).
 *
 * Every function here is collective: every rank of `comm` calls it with the
 * same seed, first, n (and k, root, bounds and bins).  The arguments are
 * checked on every rank and the verdict is agreed before any rank starts, so
 * an error returns the same code on every rank and leaves none waiting.
 */
#ifndef SAMPLING_SAMPLING_MPI_H
#define SAMPLING_SAMPLING_MPI_H

#include <mpi.h>

#include "sampling/sampling.h"

#ifdef __cplusplus
extern "C" {
#endif

/* SAMPLING_ERROR_RANKS_DISAGREE (status.h): the ranks were not called with
 * the same arguments. */
/* SAMPLING_ERROR_RESOURCES (sampling.h): a rank could not allocate its
 * share of the work. */

/* Simulations first .. first + n - 1 split into one contiguous slice per
 * rank (rank r runs [n*r/R, n*(r+1)/R)), each run by sample_model on
 * `threads` threads (< 1: every CPU that rank may use), and gathered to
 * out[0..n-1] on `root` in index order.  out is used on the root only (NULL
 * elsewhere is fine); each other rank holds its slice while it runs.
 * Returns on every rank the codes of sample_model (SAMPLING_ERROR_NULL
 * for a null model anywhere or a null out on the root with n >= 1;
 * SAMPLING_ERROR_RANGE also for a root that is not a rank of comm), or
 * SAMPLING_ERROR_RANKS_DISAGREE, or SAMPLING_ERROR_RESOURCES; on an error
 * nothing is called or written.  When ranks see different errors, all
 * return the largest code. */
int sample_model_mpi(sample_model_fn model, void *context, uint64_t seed, uint64_t first, double *out, int n,
                     int threads, int root, MPI_Comm comm);

/* The same with k outcomes a simulation (rows of k, as sample_model_rows). */
int sample_model_rows_mpi(sample_model_rows_fn model, void *context, int k, uint64_t seed, uint64_t first,
                          double *out, int n, int threads, int root, MPI_Comm comm);

/* sample_model_mpi and sample_model_rows_mpi for input models: each slice
 * runs by sample_model_inputs (rows: sample_model_inputs_rows), so the root
 * gets exactly one process's run.  Besides the codes above, a code a slice
 * met while it ran (SAMPLING_ERROR_LABEL, SAMPLING_ERROR_RESOURCES) is
 * returned on every rank, after the gather (the largest, when they differ). */
int sample_model_inputs_mpi(sample_input_model_fn model, void *context, uint64_t seed, uint64_t first,
                            double *out, int n, int threads, int root, MPI_Comm comm);
int sample_model_inputs_rows_mpi(sample_input_model_rows_fn model, void *context, int k, uint64_t seed,
                                 uint64_t first, double *out, int n, int threads, int root, MPI_Comm comm);

/* A described run (model_runs.h) split over the ranks as
 * sample_model_inputs_mpi splits it: each slice runs by sample_run_model
 * with its plan and correlation (every plan: their coordinates depend on
 * the simulation index alone), so the root gets exactly one process's
 * run.  Every rank passes its own description with the same fields (its
 * context and correlation may be its own copies, made alike); the ranks
 * compare the seed, first, n, k, root, plan, plan_size and the
 * correlation's labels and factor.  The codes of sample_model_inputs_mpi
 * and sample_run_model; SAMPLING_ERROR_UNSUPPORTED for a watch (a rank's
 * stop would leave the others' slices missing).  run NULL: as a run
 * without a model (SAMPLING_ERROR_NULL on every rank). */
int sample_run_mpi(const sample_run *run, double *out, int n, int root, MPI_Comm comm);

/* The histogram of the run's outcomes without gathering them: each rank
 * counts its slice (as array_histogram, a block of simulations at a time,
 * so no rank holds more than a block) and the counts are added on the root
 * (exactly: they are integers).  counts[0..bins-1] and *left_out (when not
 * NULL) are written on the root only.  Errors as sample_model_mpi and
 * array_histogram (SAMPLING_ERROR_BOUNDS, SAMPLING_ERROR_COUNT for
 * bins < 1, SAMPLING_ERROR_NULL for a null counts on the root). */
int sample_model_histogram_mpi(sample_model_fn model, void *context, uint64_t seed, uint64_t first, int n,
                               int threads, double low, double high, int bins, uint64_t *counts,
                               uint64_t *left_out, int root, MPI_Comm comm);

#ifdef __cplusplus
}
#endif

#endif /* SAMPLING_SAMPLING_MPI_H */
