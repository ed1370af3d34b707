// runs.cpp - a caller's model run over a range of simulations, one stream
// per simulation, on several threads.
//
// Simulation i starts from the mixed seed jumped by i * 2^32 steps.  Neighbouring
// simulations' starts differ by one fixed linear map (the step matrix to the
// power 2^32), so a thread walking a chunk of simulations gets each next
// start by next_stream, eight table lookups, and jumps only once per chunk.
// Threads claim chunks from a shared counter, so models of uneven cost still
// balance; which thread runs a simulation never changes its numbers.
#include "sampling/model/checks.h"

#include <cstddef>
#include <cstdint>

#include "sampling/model/chunks.h"
#include "sampling/model_runs.h"
#include "sampling/rng/jump.h"
#include "sampling/rng/seed.h"

using sampling::detail::run_stream_start;
using sampling::detail::next_stream;

namespace {

uint64_t model_state(uint64_t seed, uint64_t index) {
    return run_stream_start(seed, index << SAMPLING_MODEL_STREAM_BITS);
}

// Walks chunks of simulations: simulate(j, &state) for each j of the chunk,
// with the state simulation first + j starts from.  A chunk that begins
// where the walker's last one ended goes on from the start it had reached,
// without a jump (the calling thread's first pieces, timed, are such).
template <typename Simulate>
struct stream_walker {
    uint64_t seed, first;
    Simulate simulate;
    int next = -1;  // the simulation whose start `start` holds
    uint64_t start = 0;

    bool ready() const { return true; }

    void walk(int lo, int hi) {
        if (lo != next) start = model_state(seed, first + static_cast<uint64_t>(lo));
        for (int j = lo; j < hi; ++j) {
            // The next start is computed first: its lookups then overlap the
            // model's work instead of waiting behind it.
            uint64_t s = start;
            start = next_stream(start);
            simulate(j, &s);
        }
        next = hi;
    }
};

template <typename Simulate>
void run_simulations(uint64_t seed, uint64_t first, int n, int threads, const Simulate &simulate) {
    sampling::detail::run_chunked(n, threads, [=] { return stream_walker<Simulate>{seed, first, simulate}; });
}

}  // namespace

namespace sampling::detail {

int check_model_run(bool have_model, bool have_out, uint64_t first, int n) {
    if (n < 0) return SAMPLING_ERROR_COUNT;
    if (n >= 1 && (!have_model || !have_out)) return SAMPLING_ERROR_NULL;
    if (first > SAMPLING_MODEL_STREAMS || static_cast<uint64_t>(n) > SAMPLING_MODEL_STREAMS - first)
        return SAMPLING_ERROR_RANGE;
    return SAMPLING_OK;
}

}  // namespace sampling::detail

extern "C" {

uint64_t sample_model_state(uint64_t seed, uint64_t index) { return model_state(seed, index); }

int sample_model(model_fn model, void *context, uint64_t seed, uint64_t first, double *out, int n,
                 int threads) {
    const int status = sampling::detail::check_model_run(model != nullptr, out != nullptr, first, n);
    if (status != SAMPLING_OK || n == 0) return status;
    run_simulations(seed, first, n, threads, [=](int j, uint64_t *s) { out[j] = model(context, s); });
    return SAMPLING_OK;
}

int sample_model_rows(model_rows_fn model, void *context, int k, uint64_t seed, uint64_t first, double *out,
                      int n, int threads) {
    if (k < 1) return SAMPLING_ERROR_COUNT;
    const int status = sampling::detail::check_model_run(model != nullptr, out != nullptr, first, n);
    if (status != SAMPLING_OK || n == 0) return status;
    const size_t width = static_cast<size_t>(k);
    run_simulations(seed, first, n, threads,
                    [=](int j, uint64_t *s) { model(context, s, out + static_cast<size_t>(j) * width); });
    return SAMPLING_OK;
}

}  // extern "C"
