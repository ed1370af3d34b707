// sobol_design.cpp - sampling.h's sample_sobol: the sensitivity design run
// over labelled inputs, then reduced by the estimator (sobol_estimator.h).
//
// Each row j of the design is a pair of simulations, A = 2j and B = 2j + 1.
// The model runs k + 2 times a row: on A, on B, and on AB_i for each factor
// i (label i from B, every other label from A); the labelled streams make
// swapping one input's row a matter of which start that label reads.  The
// outcomes are kept, (k + 2) doubles a row, for the estimator.  All the
// memory, the estimator's sums too, is had before the first model call.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "sampling/model/chunks.h"
#include "sampling/model/inputs.h"
#include "sampling/model/sobol_estimator.h"
#include "sampling/model_runs.h"

namespace {

namespace sobol = sampling::detail::sobol;
using sampling::detail::simulation_walker;

// Runs the rows of a chunk: k + 2 model calls each.
struct design_walker {
    simulation_walker w;
    input_model_fn model;
    void *context;
    sobol::design d;
    std::atomic<bool> *failed;

    bool ready() const { return w.ready(); }

    void walk(int lo, int hi) {
        const auto k = static_cast<uint32_t>(d.factors);
        for (int j = lo; j < hi; ++j) {
            w.enter(j);
            double *row = d.values + static_cast<size_t>(j) * d.width;
            bool bad = false;
            row[0] = model(context, w.begin_call(0, 0));
            bad |= w.failed();
            row[1] = model(context, w.begin_call(0, k));
            bad |= w.failed();
            for (uint32_t i = 0; i < k; ++i) {
                row[2 + i] = model(context, w.begin_call(i, i + 1));
                bad |= w.failed();
            }
            if (bad) failed->store(true, std::memory_order_relaxed);
        }
    }
};

}  // namespace

extern "C" int sample_sobol(input_model_fn model, void *context, int factors, uint64_t seed, int n,
                            int threads, sample_sensitivity *out) {
    if (sobol::counts_are_bad(factors, n)) return SAMPLING_ERROR_COUNT;
    if (model == nullptr || out == nullptr) return SAMPLING_ERROR_NULL;
    // All the memory first: an error calls no model.
    const size_t width = static_cast<size_t>(factors) + 2;
    const std::unique_ptr<double[]> values(new (std::nothrow) double[static_cast<size_t>(n) * width]);
    const sobol::sums_space space(n, factors);
    if (values == nullptr || !space.ready()) return SAMPLING_ERROR_RESOURCES;
    const sobol::design d{factors, width, values.get()};
    std::atomic<bool> failed{false};
    const bool ran = sampling::detail::run_chunked(n, threads, [=, &failed] {
        return design_walker{simulation_walker(seed, 0, true), model, context, d, &failed};
    });
    if (!ran) return SAMPLING_ERROR_RESOURCES;
    if (failed.load()) {
        sobol::write_nan(out, factors);
        return SAMPLING_ERROR_LABEL;
    }
    sobol::reduce(d, n, threads, space, out);
    return SAMPLING_OK;
}

extern "C" int sample_run_sobol(const sample_run *run, int factors, int n, sample_sensitivity *out) {
    if (run == nullptr || run->model == nullptr) return SAMPLING_ERROR_NULL;
    const bool plain = run->rows_model == nullptr && run->first == 0 && run->watch == nullptr &&
                       run->plan == SAMPLING_PLAN_RANDOM && run->correlation == nullptr;
    if (!plain) return SAMPLING_ERROR_UNSUPPORTED;
    return sample_sobol(run->model, run->context, factors, run->seed, n, run->threads, out);
}
