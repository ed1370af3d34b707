// until.cpp - an input-model run that grows until its estimate is
// precise enough.
//
// The run is checked at simulation counts start, 2 start, 4 start, ... and
// each step appends the simulations from the last count to the next, so the
// outcomes are one run's whatever the thread count, and so is the count it
// stops at.  sample_model_until runs the simulations with
// sample_model_inputs; the Python extension runs a NumPy model through the
// same loop (until.h).
#include "sampling/model/until.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "sampling/model/checks.h"
#include "sampling/model/inputs.h"
#include "sampling/model/plans.h"
#include "sampling/model_runs.h"
#include "sampling/stats/quantile_ranks.h"
#include "sampling/stats/select.h"
#include "sampling/summaries.h"

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

using sampling::detail::precision_target;

// Whether an interval [low, high] around estimate is as narrow as wanted.
int judge(const precision_target &t, double low, double high, double estimate) {
    const double wanted = t.relative ? t.half_width * std::fabs(estimate) : t.half_width;
    return (high - low) * 0.5 <= wanted ? SAMPLING_OK : SAMPLING_NOT_PRECISE;
}

// w[0 .. count) in increasing order, each once: the new count.  An
// insertion sort of these few positions; std::sort's, inlined into the
// run's loop, draws a false -Warray-bounds from GCC 12.
int sort_once(size_t *w, int count) {
    for (int i = 1; i < count; ++i)
        for (int k = i; k > 0 && w[k - 1] > w[k]; --k) std::swap(w[k - 1], w[k]);
    return static_cast<int>(std::unique(w, w + count) - w);
}

// The mean's check: array_mean_interval around array_mean.
int check_mean(const precision_target &t, const double *out, int n) {
    double low, high;
    const int status = array_mean_interval(out, n, t.confidence, &low, &high);
    if (status == SAMPLING_ERROR_NAN) return SAMPLING_ERROR_NAN;
    if (status != SAMPLING_OK) return SAMPLING_NOT_PRECISE;  // n = 1: no spread yet
    return judge(t, low, high, array_mean(out, n));
}

// A quantile's checks: the order statistics array_quantile_interval and
// array_quantiles would select from the first n outcomes, found with far
// less work than a copy and two selections.  After a check, the next
// check's order statistics lie, almost always, within a window around this
// check's interval (its width again on each side), so one pass counts the
// outcomes below the window, a second gathers those in it, and only those
// are selected.  When a position wanted falls outside the window, or there
// is none yet, the whole run is copied and selected.  Either way the values
// are the exact order statistics, so the verdict is the public functions'.
class quantile_check {
   public:
    // Has the memory the check at n may need: a copy of n outcomes.  Had
    // before the run up to n, so that a check that cannot be made costs no
    // model call.
    bool prepare(int n) { return reserve(static_cast<size_t>(n)); }

    // SAMPLING_OK, SAMPLING_NOT_PRECISE or SAMPLING_ERROR_NAN, once
    // prepare(n) has held.  out[0 .. scanned) is known to hold no NaN.
    int operator()(const precision_target &t, const double *out, int n, int scanned) {
        if (sampling::detail::holds_nan(out + scanned, n - scanned)) return SAMPLING_ERROR_NAN;
        const auto ranks = sampling::detail::binomial_quantile_ranks(n, t.p, t.confidence);
        sampling::detail::quantile_position at;
        sampling::detail::locate_quantile(n, t.p, &at);
        const bool has_low = ranks.low >= 1, has_high = ranks.high <= n;
        size_t wanted[4];
        int count = 0;
        if (has_low) wanted[count++] = static_cast<size_t>(ranks.low - 1);
        wanted[count++] = at.j;
        if (at.g != 0.0) wanted[count++] = at.j + 1;
        if (has_high) wanted[count++] = static_cast<size_t>(ranks.high - 1);
        count = sort_once(wanted, count);
        select(out, n, wanted, count);
        const double low = has_low ? value(static_cast<size_t>(ranks.low - 1)) : -infinity;
        const double high = has_high ? value(static_cast<size_t>(ranks.high - 1)) : infinity;
        const double estimate =
            at.g == 0.0 ? value(at.j)
                        : sampling::detail::interpolate_quantile(value(at.j), value(at.j + 1), at.g);
        const double width = high - low;
        have_window_ = width < infinity;  // finite bounds on both sides
        if (have_window_) window_ = {low - width, high + width};
        if (!has_low || !has_high) return SAMPLING_NOT_PRECISE;
        return judge(t, low, high, estimate);
    }

   private:
    struct range {
        double lo, hi;
    };

    // Puts order statistics wanted[0..count) of out[0..n) in scratch_, the
    // sorted run's position k at scratch_[k - offset_].
    void select(const double *out, int n, size_t *wanted, int count) {
        if (have_window_) {
            size_t below = 0, inside = 0;
            for (int i = 0; i < n; ++i) {
                below += out[i] < window_.lo;
                inside += out[i] >= window_.lo && out[i] <= window_.hi;
            }
            if (wanted[0] >= below && wanted[count - 1] < below + inside) {
                size_t m = 0;
                for (int i = 0; i < n; ++i)
                    if (out[i] >= window_.lo && out[i] <= window_.hi) scratch_[m++] = out[i];
                for (int i = 0; i < count; ++i) wanted[i] -= below;
                sampling::detail::select_positions(scratch_.get(), static_cast<int>(inside), wanted, count);
                offset_ = below;
                return;
            }
        }
        std::memcpy(scratch_.get(), out, static_cast<size_t>(n) * sizeof *out);
        sampling::detail::select_positions(scratch_.get(), n, wanted, count);
        offset_ = 0;
    }

    double value(size_t k) const { return scratch_[k - offset_]; }

    bool reserve(size_t m) {
        if (m <= capacity_) return true;
        scratch_.reset(new (std::nothrow) double[m]);
        capacity_ = scratch_ != nullptr ? m : 0;
        return scratch_ != nullptr;
    }

    std::unique_ptr<double[]> scratch_;
    size_t capacity_ = 0, offset_ = 0;
    bool have_window_ = false;
    range window_{};
};

}  // namespace

namespace sampling::detail {

target_fault find_target_fault(const precision_target &t) {
    if (t.watch != SAMPLING_WATCH_MEAN && t.watch != SAMPLING_WATCH_QUANTILE)
        return {"watch", "SAMPLING_WATCH_MEAN or SAMPLING_WATCH_QUANTILE", static_cast<double>(t.watch)};
    if (t.watch == SAMPLING_WATCH_QUANTILE && !(t.p >= 0.0 && t.p <= 1.0)) return {"p", "in [0, 1]", t.p};
    if (!(t.confidence > 0.0 && t.confidence < 1.0)) return {"confidence", "in (0, 1)", t.confidence};
    if (!(t.half_width > 0.0)) return {"half_width", "above 0", t.half_width};
    return {nullptr, nullptr, 0.0};
}

int check_until(const precision_target &t, int start, int limit) {
    if (start < 1 || start > limit) return SAMPLING_ERROR_COUNT;
    return find_target_fault(t).field != nullptr ? SAMPLING_ERROR_RANGE : SAMPLING_OK;
}

int run_until(until_run_fn run, void *context, const precision_target &t, int start, int limit, double *out,
              int *done) {
    *done = 0;
    quantile_check quantile;
    for (int n = start;; n = static_cast<int>(std::min<int64_t>(int64_t{2} * n, limit))) {
        const int checked = *done;
        if (t.watch == SAMPLING_WATCH_QUANTILE && !quantile.prepare(n)) return SAMPLING_ERROR_RESOURCES;
        const int ran = run(context, checked, n - checked, out);
        if (ran == SAMPLING_ERROR_LABEL) *done = n;  // written, NaN where a label was bad
        if (ran != SAMPLING_OK) return ran;
        *done = n;
        const int status =
            t.watch == SAMPLING_WATCH_MEAN ? check_mean(t, out, n) : quantile(t, out, n, checked);
        if (status != SAMPLING_NOT_PRECISE || n == limit) return status;
    }
}

}  // namespace sampling::detail

namespace {

// A described run's range [first, first + n) of simulations, for run_until:
// simulations run->first + first on.
int run_described_range(void *context, int first, int n, double *out) {
    sample_run range = *static_cast<const sample_run *>(context);
    range.first += static_cast<uint64_t>(first);
    return sample_run_model(&range, out + first, n);
}

}  // namespace

extern "C" int sample_run_until(const sample_run *run, const sample_precision *target, int start, int limit,
                                double *out, int *done) {
    if (done != nullptr) *done = 0;
    if (run == nullptr || target == nullptr || out == nullptr || done == nullptr) return SAMPLING_ERROR_NULL;
    if (run->model == nullptr)
        return run->rows_model != nullptr ? SAMPLING_ERROR_UNSUPPORTED : SAMPLING_ERROR_NULL;
    if (run->watch != nullptr) return SAMPLING_ERROR_UNSUPPORTED;
    const precision_target t = {target->watch, target->p, target->confidence, target->half_width,
                                target->relative};
    int checked = sampling::detail::check_until(t, start, limit);
    if (checked == SAMPLING_OK) checked = sampling::detail::check_model_run(true, true, run->first, limit);
    if (checked == SAMPLING_OK) checked = sampling::detail::check_plan(run->plan, run->plan_size);
    if (checked != SAMPLING_OK) return checked;
    sample_run plain = *run;
    plain.done = nullptr;
    return sampling::detail::run_until(run_described_range, &plain, t, start, limit, out, done);
}

extern "C" int sample_model_until(input_model_fn model, void *context, uint64_t seed,
                                  const sample_precision *target, int start, int limit, double *out,
                                  int *done, int threads) {
    if (done != nullptr) *done = 0;
    if (model == nullptr) return SAMPLING_ERROR_NULL;
    sample_run run;
    sampling::detail::init_plain_run(&run, context, seed, 0, threads);
    run.model = model;
    return sample_run_until(&run, target, start, limit, out, done);
}
