// correlation.h - what a correlation between labelled inputs holds, as the
// runs read it.
//
// Internal; made and freed by sample_correlation_create and
// sample_correlation_free (correlation.cpp).  Read-only once made, so every
// thread of a run reads it without locks.
#ifndef SAMPLING_MODEL_CORRELATION_H
#define SAMPLING_MODEL_CORRELATION_H

#include <cstdint>
#include <vector>

#include "sampling/streams.h"

struct sample_correlation {
    int k;                         // labels in the group
    std::vector<uint32_t> labels;  // the group's labels, in the order given
    // The Cholesky factor L of the normal scores' correlation, k x k
    // row-major: L[i * k + j] for j <= i, zero above the diagonal; row 0 is
    // e_1.
    std::vector<double> factor;
    // For every label below SAMPLING_INPUT_LABELS: its place in `labels`,
    // or -1 for a label outside the group.
    std::vector<int16_t> place;
};

#endif
