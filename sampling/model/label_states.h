// label_states.h - the model runs' interface for the Python extension: the
// states of one label across the rows of a run, and a callback over chunks
// of rows spread over threads as the runs spread their simulations.
//
// Internal; defined in label_states.cpp.  The extension draws from every
// simulation's state of a label at once (sampling.Inputs), so it needs the
// states themselves rather than a model called once a simulation.
#ifndef SAMPLING_MODEL_LABEL_STATES_H
#define SAMPLING_MODEL_LABEL_STATES_H

#include <cstdint>

namespace sampling::detail {

// The rows of one label: row j reads simulation first + stride * j + offset,
// with stride 1 (a plain run) or 2 (a sensitivity design's A and B rows)
// and offset below it.
struct label_rows {
    uint64_t seed, first, stride, offset;
    uint32_t label;
    int n;
};

// SAMPLING_OK, or the status sample_model_inputs would return for the
// simulations such rows read: n from first and, for stride 2, the n after
// them too.
int check_label_rows(uint64_t first, int n, uint64_t stride);

// states[j] = where the label starts in row j's simulation (as
// sample_input_state), for j in [0, rows.n), on up to `threads` threads:
// one jump a chunk, then one stream step a simulation.
void label_starts(const label_rows &rows, uint64_t *states, int threads);

// chunk(context, lo, hi) for chunks [lo, hi) that cover [0, n), on up to
// `threads` threads (< 1: every CPU), a chunk's rows in increasing order.
// The calling thread times the first rows and wakes helpers only where they
// pay, as the model runs do.
using chunk_fn = void (*)(const void *context, int lo, int hi);
void for_each_chunk(int n, int threads, chunk_fn chunk, const void *context);

}  // namespace sampling::detail

#endif
