// sobol_estimator.h - the Sobol' estimator's interface to the design run:
// the outcomes of a design as rows, the memory its sums need, and the
// reduction to indices.
//
// Internal; defined in sobol_estimator.cpp.  sample_sobol (sobol_design.cpp)
// runs the design into rows and reduces them here; array_sobol reduces rows
// run elsewhere, with the same estimators and bits.
#ifndef SAMPLING_MODEL_SOBOL_ESTIMATOR_H
#define SAMPLING_MODEL_SOBOL_ESTIMATOR_H

#include <cstddef>
#include <memory>
#include <new>

#include "sampling/streams.h"

struct sample_sensitivity;  // sampling.h's

namespace sampling::detail::sobol {

// Rows a block of the reductions sums in order.
constexpr int block_rows = 1024;

// The counts both public operations refuse: SAMPLING_ERROR_COUNT.
inline bool counts_are_bad(int factors, int n) {
    return factors < 1 || factors > static_cast<int>(SAMPLING_INPUT_LABELS) || n < 2;
}

// The outcomes of one row: f(A), f(B), then f(AB_i) for each factor.
struct design {
    int factors;
    size_t width;    // factors + 2
    double *values;  // written by the run; only read by the reduction

    const double *row(size_t j) const { return values + j * width; }
};

// The reductions' per-block results and their totals, for the widest pass.
// Had before the design runs: a run that could not be reduced is not run.
struct sums_space {
    int blocks;
    size_t terms;
    std::unique_ptr<double[]> buffer;  // blocks * terms, then terms for the totals

    sums_space(int n, int factors)
        : blocks((n - 1) / block_rows + 1),
          terms(2 + 6 * static_cast<size_t>(factors)),
          buffer(new (std::nothrow) double[(static_cast<size_t>(blocks) + 1) * terms]) {}
    bool ready() const { return buffer != nullptr; }
};

// The indices from the outcomes of the design's n rows, into
// out[0 .. factors).  Writes NaN when they have no finite variance: f(A)
// and f(B) all equal, or an outcome NaN or infinite.
void reduce(const design &d, int n, int threads, const sums_space &space, sample_sensitivity *out);

// NaN in every field of out[0 .. factors).
void write_nan(sample_sensitivity *out, int factors);

}  // namespace sampling::detail::sobol

#endif
