/*
 * streams.h - the generator's zero-state constant, and how a seed's stream
 * is cut into simulations and each simulation's into labelled inputs.
 *
 * Public and installed; included by sampling.h (include that), and by the
 * library's own generator, jump and run code, which needs these numbers
 * and nothing else of the interface.  Plain C.  What the streams are for:
 * model_runs.h's sections on model runs and labelled inputs.
 */
#ifndef SAMPLING_STREAMS_H
#define SAMPLING_STREAMS_H

#include <stdint.h>

/* A zero state is replaced by this nonzero constant before each step. */
#define SAMPLING_ZERO_STATE_REPLACEMENT UINT64_C(0x9E3779B97F4A7C15)

/* Simulation `index` of a seed draws from the 2^32 steps that start at
 * sample_model_state(seed, index). */
#define SAMPLING_MODEL_STREAM_BITS 32
/* Steps each simulation's stream owns: 2^32. */
#define SAMPLING_MODEL_STREAM_STEPS (UINT64_C(1) << SAMPLING_MODEL_STREAM_BITS)
/* Streams of one seed: simulation indexes run over [0, 2^32). */
#define SAMPLING_MODEL_STREAMS (UINT64_C(1) << (64 - SAMPLING_MODEL_STREAM_BITS))

/* A simulation's stream is cut into labels: label l owns the
 * SAMPLING_INPUT_STEPS steps from l * SAMPLING_INPUT_STEPS on. */
#define SAMPLING_INPUT_LABEL_BITS 12
/* Labels of a simulation: 0 .. 4095. */
#define SAMPLING_INPUT_LABELS (UINT32_C(1) << SAMPLING_INPUT_LABEL_BITS)
/* Steps each label owns: 2^20.  A label drawn past them runs into the next
 * label's numbers (about 350,000 normals, or 100,000 gamma draws). */
#define SAMPLING_INPUT_STEPS (SAMPLING_MODEL_STREAM_STEPS >> SAMPLING_INPUT_LABEL_BITS)
/* The state a label at or past SAMPLING_INPUT_LABELS gets. */
#define SAMPLING_INPUT_FALLBACK_STATE SAMPLING_ZERO_STATE_REPLACEMENT

#endif /* SAMPLING_STREAMS_H */
