// model_until.cpp - an input-model run that grows until its estimate is
// precise enough.
//
// The run is checked at simulation counts start, 2 start, 4 start, ... and
// each step appends the simulations from the last count to the next, so the
// outcomes are one run's whatever the thread count, and so is the count it
// stops at.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "sampling/sampling.h"

namespace {

bool target_is_bad(const sample_precision &t) {
    if (t.watch != SAMPLING_WATCH_MEAN && t.watch != SAMPLING_WATCH_QUANTILE) return true;
    if (t.watch == SAMPLING_WATCH_QUANTILE && !(t.p >= 0.0 && t.p <= 1.0)) return true;
    return !(t.confidence > 0.0 && t.confidence < 1.0) || !(t.half_width > 0.0);
}

// Checks the first n outcomes against the target: SAMPLING_OK when it is
// met, SAMPLING_NOT_PRECISE when not yet, or SAMPLING_ERROR_NAN.  scratch
// holds n doubles for a quantile's check.
int check(const sample_precision &t, const double *out, int n, double *scratch) {
    double low, high, estimate;
    int status;
    if (t.watch == SAMPLING_WATCH_MEAN) {
        status = array_mean_interval(out, n, t.confidence, &low, &high);
        estimate = array_mean(out, n);
    } else {
        std::memcpy(scratch, out, static_cast<size_t>(n) * sizeof *out);
        status = array_quantile_interval(scratch, n, t.p, t.confidence, &low, &high, nullptr);
        array_quantiles(scratch, n, &t.p, 1, &estimate);
    }
    if (status == SAMPLING_ERROR_NAN) return SAMPLING_ERROR_NAN;
    if (status == SAMPLING_ERROR_TOO_FEW) return SAMPLING_NOT_PRECISE;  // a bound is still infinite
    const double wanted = t.relative ? t.half_width * std::fabs(estimate) : t.half_width;
    return (high - low) * 0.5 <= wanted ? SAMPLING_OK : SAMPLING_NOT_PRECISE;
}

}  // namespace

extern "C" int sample_model_until(input_model_fn model, void *context, uint64_t seed,
                                  const sample_precision *target, int start, int limit, double *out, int *done,
                                  int threads) {
    if (done != nullptr) *done = 0;
    if (model == nullptr || target == nullptr || out == nullptr || done == nullptr) return SAMPLING_ERROR_NULL;
    if (start < 1 || start > limit) return SAMPLING_ERROR_COUNT;
    if (target_is_bad(*target)) return SAMPLING_ERROR_RANGE;
    std::unique_ptr<double[]> scratch;  // for a quantile's check: as many doubles as the last check
    for (int n = start;; n = static_cast<int>(std::min<int64_t>(int64_t{2} * n, limit))) {
        const int ran = sample_model_inputs(model, context, seed, static_cast<uint64_t>(*done), out + *done,
                                            n - *done, threads);
        if (ran == SAMPLING_ERROR_LABEL) *done = n;  // written, NaN where a label was bad
        if (ran != SAMPLING_OK) return ran;
        *done = n;
        if (target->watch == SAMPLING_WATCH_QUANTILE) {
            scratch.reset(new (std::nothrow) double[static_cast<size_t>(n)]);
            if (scratch == nullptr) return SAMPLING_ERROR_RESOURCES;
        }
        const int status = check(*target, out, n, scratch.get());
        if (status != SAMPLING_NOT_PRECISE || n == limit) return status;
    }
}
