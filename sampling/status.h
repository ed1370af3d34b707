/*
 * status.h - the status codes of sampling.h's operations, and their names.
 *
 * Public and installed; included by sampling.h (include that), and by the
 * library's own headers that return these codes, so that they need not see
 * the whole interface.  Plain C.
 *
 * Returned by the model runs, the quantiles, the histogram, the intervals
 * and the MPI component (sampling_mpi.h).  Nothing is called or written when
 * one of the errors 1 to 6 or 12 to 14 is returned; with 7, 8 and 9 the results
 * are written as each operation says (a run meets 7 only while it runs: see
 * sample_input); 10 is sample_model_until's, with every outcome written;
 * with 11 a run was stopped by its caller, and only the simulations it says
 * ran are written.
 */
#ifndef SAMPLING_STATUS_H
#define SAMPLING_STATUS_H

#ifdef __cplusplus
extern "C" {
#endif

#define SAMPLING_OK 0
#define SAMPLING_ERROR_NULL 1            /* a pointer that must not be null is null */
#define SAMPLING_ERROR_COUNT 2           /* a count is negative, or k, bins or an interval's n below 1 */
#define SAMPLING_ERROR_RANGE 3           /* past the last stream of a seed; p or a confidence outside its domain */
#define SAMPLING_ERROR_BOUNDS 4          /* histogram bounds not finite with low < high */
#define SAMPLING_ERROR_RANKS_DISAGREE 5  /* MPI ranks were not called with the same arguments */
#define SAMPLING_ERROR_RESOURCES 6       /* memory for the run's work could not be had */
#define SAMPLING_ERROR_LABEL 7           /* a model asked for a label past the last */
#define SAMPLING_ERROR_TOO_FEW 8         /* too few values for a bound: that side is -inf or +inf */
#define SAMPLING_ERROR_NAN 9             /* a NaN in the data (or a mean or spread not finite): results NaN */
#define SAMPLING_NOT_PRECISE 10          /* sample_model_until: `limit` simulations were not enough */
#define SAMPLING_STOPPED 11              /* the caller's watch stopped the run (sample_run_model) */
#define SAMPLING_ERROR_OVERLAP 12        /* an output array overlaps an input or another output */
#define SAMPLING_ERROR_NOT_POSITIVE_DEFINITE 13 /* a correlation's normal scores' matrix is not positive definite */
#define SAMPLING_ERROR_UNSUPPORTED 14    /* the operation does not take the run's plan or correlation */

/* The code's name, "SAMPLING_ERROR_RANGE" for 3; "SAMPLING_UNKNOWN_STATUS"
 * for a value that is none of the codes above.  A static string. */
const char *sampling_status_name(int status);

/* The code's one-line reason, as strerror gives errno's: "past the last
 * stream of a seed, or p or a confidence outside its domain" for 3; "not a
 * status code of this library" for a value that is none.  A static string. */
const char *sampling_status_reason(int status);

#ifdef __cplusplus
}
#endif

#endif /* SAMPLING_STATUS_H */
