// label_states.cpp - the states of one label across a run's rows, and the
// runs' chunks for a caller's callback (label_states.h).
//
// Label l of simulation i starts at the mixed seed jumped by i * 2^32 + l * 2^20
// steps.  Jumps commute, so simulation i + 1's label starts one next_stream
// step after simulation i's: a chunk of rows costs one jump and then one
// byte-table step a simulation.
#include "sampling/model/label_states.h"

#include "sampling/model/checks.h"
#include "sampling/model/chunks.h"
#include "sampling/rng/seed.h"
#include "sampling/status.h"
#include "sampling/streams.h"

namespace {

// Writes the starts of rows [lo, hi): one jump, then next_stream steps.
struct start_walker {
    sampling::detail::label_rows rows;
    uint64_t *states;

    bool ready() const { return true; }
    void walk(int lo, int hi) const {
        const uint64_t simulation = rows.first + rows.stride * static_cast<uint64_t>(lo) + rows.offset;
        uint64_t s =
            sampling::detail::run_stream_start(rows.seed, (simulation << SAMPLING_MODEL_STREAM_BITS) +
                                                              uint64_t{rows.label} * SAMPLING_INPUT_STEPS);
        for (int i = lo;;) {
            states[i] = s;
            if (++i == hi) break;
            for (uint64_t k = 0; k < rows.stride; ++k) s = sampling::detail::next_stream(s);
        }
    }
};

// A caller's callback, walked as a run walks its simulations.
struct chunk_walker {
    sampling::detail::chunk_fn chunk;
    const void *context;

    bool ready() const { return true; }
    void walk(int lo, int hi) const { chunk(context, lo, hi); }
};

}  // namespace

namespace sampling::detail {

int check_label_rows(uint64_t first, int n, uint64_t stride) {
    int status = check_model_run(true, true, first, n);
    if (status == SAMPLING_OK && stride == 2)
        status = check_model_run(true, true, first + static_cast<uint64_t>(n), n);
    return status;
}

void label_starts(const label_rows &rows, uint64_t *states, int threads) {
    if (rows.n < 1) return;
    run_chunked(rows.n, threads, [&] { return start_walker{rows, states}; });
}

void for_each_chunk(int n, int threads, chunk_fn chunk, const void *context) {
    if (n < 1) return;
    run_chunked(n, threads, [=] { return chunk_walker{chunk, context}; });
}

}  // namespace sampling::detail
