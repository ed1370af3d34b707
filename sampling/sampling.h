/*
 * sampling.h - reproducible random samplers on a caller-owned generator state.
 *
 * Every draw takes the generator state by pointer as its last parameter and
 * advances it in place.  The library keeps no state of its own, so a run is a
 * pure function of its seed and of the order of the calls, and threads that
 * each own a state may draw at the same time.  Results are bit-exact: every
 * formula is evaluated in a fixed order, each operation rounded on its own.
 *
 * The state: any nonzero 64-bit value.  A state of 0 is replaced by
 * SAMPLING_ZERO_STATE_REPLACEMENT before the generator steps, so a zero state
 * draws exactly as if it had been seeded with that constant (instead of
 * returning zeros, NaN normals, or never finishing a gamma draw).
 *
 * The header is plain C and may be used from C, C++ and foreign-function
 * interfaces.  Parameters outside a distribution's domain are not refused:
 * they give what the floating-point arithmetic gives, as noted per function.
 *
 * The interface comes in parts, each a header of its own that this one
 * includes (a program includes sampling.h), in the order a reader needs
 * them: status.h (the status codes, their names and reasons), streams.h
 * (the zero state's replacement, the stream and label constants),
 * samplers.h (the single draws), fills.h (jump-ahead and the array fills),
 * summaries.h (array statistics, quantiles, histograms, intervals),
 * distributions.h (every family as a value: cdf, survival, quantile,
 * density, mean and variance; the metalog; the value itself in
 * dist_value.h), model_runs.h (model runs, labelled inputs, plans, runs that stop
 * when precise enough, sensitivity), correlation.h (inputs that move
 * together) and threads.h (the CPUs and the helper threads).
 */
#ifndef SAMPLING_SAMPLING_H
#define SAMPLING_SAMPLING_H

#include <stdint.h>

/* clang-format off */
#include "sampling/status.h"     /* SAMPLING_OK and the error codes, their names */
#include "sampling/streams.h"    /* the zero state's replacement, the streams and labels */
#include "sampling/samplers.h"   /* the single draws */
#include "sampling/fills.h"      /* jump-ahead and the array fills */
#include "sampling/summaries.h"  /* array statistics, quantiles, histograms, intervals */
#include "sampling/distributions.h" /* every family's cdf, quantile, density, moments */
#include "sampling/model_runs.h" /* model runs, labelled inputs, plans, precision, sensitivity */
#include "sampling/correlation.h" /* inputs that move together: rank correlation */
#include "sampling/threads.h"    /* the CPUs and the helper threads */
/* clang-format on */

#endif /* SAMPLING_SAMPLING_H */
