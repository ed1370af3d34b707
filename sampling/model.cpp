// model.cpp - a caller's model run over a range of simulations, one stream
// per simulation, on several threads.
//
// Simulation i starts from the seed jumped by i * 2^32 steps.  Neighbouring
// simulations' starts differ by one fixed linear map (the step matrix to the
// power 2^32), so a thread walking a chunk of simulations gets each next
// start by next_stream, eight table lookups, and jumps only once per chunk.
// Threads claim chunks from a shared counter, so models of uneven cost still
// balance; which thread runs a simulation never changes its numbers.
#include "sampling/model.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "sampling/jump.h"
#include "sampling/sampling.h"
#include "sampling/workers.h"

using sampling::detail::jumped;
using sampling::detail::next_stream;

namespace {

// A chunk is at most this many simulations: one jump (under a microsecond)
// shared by all of them.
constexpr int largest_chunk = 1024;
// Chunks per thread, when the run is short enough to make chunks smaller:
// enough for a slow simulation on one thread to be made up by the others.
constexpr int chunks_per_worker = 16;

uint64_t model_state(uint64_t seed, uint64_t index) {
    return jumped(seed, index << SAMPLING_MODEL_STREAM_BITS);
}

// Runs simulations first + lo .. first + hi - 1: simulate(j, &state) with
// the state each starts from.
template <typename Simulate>
void walk(uint64_t seed, uint64_t first, int lo, int hi, const Simulate &simulate) {
    uint64_t start = model_state(seed, first + static_cast<uint64_t>(lo));
    for (int j = lo; j < hi; ++j) {
        // The next start is computed first: its lookups then overlap the
        // model's work instead of waiting behind it.
        uint64_t s = start;
        start = next_stream(start);
        simulate(j, &s);
    }
}

// Calls simulate(j, &state) for every j in [0, n).  Each worker holds its
// own copies of what the loop reads: a model call is opaque, so those are
// read again after every call, and on another thread's stack they would
// share cache lines with the states that thread's model writes.
template <typename Simulate>
void run_simulations(uint64_t seed, uint64_t first, int n, int threads, const Simulate &simulate) {
    const int workers = std::min(sampling::detail::resolve_threads(threads), n);
    if (workers <= 1) return walk(seed, first, 0, n, simulate);
    const int chunk = std::clamp(n / (workers * chunks_per_worker), 1, largest_chunk);
    const int chunks = (n - 1) / chunk + 1;
    std::atomic<int> next{0};
    sampling::detail::run_workers(workers, [&next, seed, first, n, chunk, chunks, simulate](int) {
        for (int c; (c = next.fetch_add(1, std::memory_order_relaxed)) < chunks;) {
            const int lo = c * chunk;
            walk(seed, first, lo, lo + std::min(chunk, n - lo), simulate);  // no overflow near INT_MAX
        }
    });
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
