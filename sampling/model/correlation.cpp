// correlation.cpp - correlation.h's sample_correlation_create and
// sample_correlation_free: the labels of a group, where each sits, and the
// Cholesky factor of their normal scores' correlation (model/correlation.h).
#include "sampling/model/correlation.h"

#include <bitset>
#include <memory>
#include <new>

#include "sampling/correlation.h"
#include "sampling/stats/correlation_matrix.h"

namespace {

// Whether every label is below SAMPLING_INPUT_LABELS and none comes twice.
bool labels_fit(const uint32_t *labels, int k) {
    std::bitset<SAMPLING_INPUT_LABELS> seen;
    for (int i = 0; i < k; ++i) {
        if (labels[i] >= SAMPLING_INPUT_LABELS || seen[labels[i]]) return false;
        seen[labels[i]] = true;
    }
    return true;
}

}  // namespace

extern "C" {

int sample_correlation_create(int k, const uint32_t *labels, const double *rank_correlation,
                              sample_correlation **out) {
    if (labels == nullptr || rank_correlation == nullptr || out == nullptr) return SAMPLING_ERROR_NULL;
    if (k < 1) return SAMPLING_ERROR_COUNT;
    if (!labels_fit(labels, k)) return SAMPLING_ERROR_RANGE;
    try {
        auto made = std::make_unique<sample_correlation>();
        made->k = k;
        const int status = sampling::detail::scores_factor(rank_correlation, k, made->factor);
        if (status != SAMPLING_OK) return status;
        made->labels.assign(labels, labels + k);
        made->place.assign(SAMPLING_INPUT_LABELS, -1);
        for (int i = 0; i < k; ++i) made->place[labels[i]] = static_cast<int16_t>(i);
        *out = made.release();
    } catch (const std::bad_alloc &) {
        return SAMPLING_ERROR_RESOURCES;
    }
    return SAMPLING_OK;
}

void sample_correlation_free(sample_correlation *correlation) { delete correlation; }

}  // extern "C"
