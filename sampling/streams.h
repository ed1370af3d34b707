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

#ifdef __cplusplus
extern "C" {
#endif

/* A generator state from a key: the splitmix64 output of the key
 *   z = key + 0x9E3779B97F4A7C15;
 *   z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
 *   z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
 *   z ^ (z >> 31)
 * (arithmetic mod 2^64), a zero result replaced by
 * SAMPLING_ZERO_STATE_REPLACEMENT.  Distinct keys give distinct states, and
 * keys that are close (1, 2, 3, ...) or related give unrelated streams.
 * The model runs start every seed's streams here.  The single draws and the
 * fills use the caller's state as it is: a small integer such as 1 or 2026
 * used as a state gives extreme first draws (its few set bits take many
 * steps to spread), so take the state from sample_seed(1) instead. */
uint64_t sample_seed(uint64_t key);

#ifdef __cplusplus
}
#endif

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
