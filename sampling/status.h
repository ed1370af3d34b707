/*
 * status.h - the status codes of sampling.h's operations.
 *
 * Public and installed; included by sampling.h (include that), and by the
 * library's own headers that return these codes, so that they need not see
 * the whole interface.  Plain C.
 *
 * Returned by the model runs, the histogram and the intervals.  Nothing is
 * called or written when one of the errors 1 to 6 is returned; with 7, 8
 * and 9 the results are written as each operation says (a run meets 7 only
 * while it runs: see sample_input).  5 is the MPI component's
 * (sampling_mpi.h), 10 sample_model_until's (model_runs.h).
 */
#ifndef SAMPLING_STATUS_H
#define SAMPLING_STATUS_H

#define SAMPLING_OK 0
#define SAMPLING_ERROR_NULL 1      /* a pointer that must not be null is null */
#define SAMPLING_ERROR_COUNT 2     /* a count is negative, or k, bins or an interval's n below 1 */
#define SAMPLING_ERROR_RANGE 3     /* past the last stream of a seed; p or a confidence outside its domain */
#define SAMPLING_ERROR_BOUNDS 4    /* histogram bounds not finite with low < high */
#define SAMPLING_ERROR_RESOURCES 6 /* memory for the run's work could not be had */
#define SAMPLING_ERROR_LABEL 7     /* a model asked for a label past the last */
#define SAMPLING_ERROR_TOO_FEW 8   /* too few values for a bound: that side is -inf or +inf */
#define SAMPLING_ERROR_NAN 9       /* a NaN in the data (or a mean or spread not finite): results NaN */

#endif /* SAMPLING_STATUS_H */
