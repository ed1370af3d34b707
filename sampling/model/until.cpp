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
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "sampling/draws/sum.h"
#include "sampling/model/caller_work.h"
#include "sampling/model/checks.h"
#include "sampling/model/inputs.h"
#include "sampling/model/plans.h"
#include "sampling/model_runs.h"
#include "sampling/parallel/blocks.h"
#include "sampling/parallel/workers.h"
#include "sampling/stats/intervals.h"
#include "sampling/stats/quantile_ranks.h"
#include "sampling/stats/select.h"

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

// The mean's check: array_mean_interval around array_mean.  The sum is
// carried from one check to the next (each sums only the outcomes new since
// the last), which gives array_mean's bits: its sum runs in index order
// from 0.0, one accumulator, as this one does.  The squared deviations
// about each new mean take a pass over every outcome, in index order: that
// is array_mean_interval's rounding, so it stays on one thread.
class mean_check {
   public:
    int operator()(const precision_target &t, const double *out, int n) {
        sum_ = sampling::core::continue_sum(sum_, out + summed_, n - summed_);
        summed_ = n;
        const double mean = sum_ / static_cast<double>(n);
        double low, high;
        const int status = sampling::detail::mean_interval_about(out, n, mean, t.confidence, &low, &high);
        if (status == SAMPLING_ERROR_NAN) return SAMPLING_ERROR_NAN;
        if (status != SAMPLING_OK) return SAMPLING_NOT_PRECISE;  // n = 1: no spread yet
        return judge(t, low, high, mean);
    }

   private:
    double sum_ = 0.0;
    int summed_ = 0;
};

// The outcomes a block of the window's pass covers: its counts and its
// gathered values stay in the L2 cache while the block is read twice.
constexpr int window_block = 16384;
// Seconds an outcome takes in the window's pass, on one thread, to decide
// whether helpers pay for it: 2 to 5 ns measured on a shared host, for
// outcomes the pool's threads have just written (their cache lines come
// from the other cores).
constexpr double window_seconds_each = 5e-9;

// A quantile's checks: the order statistics array_quantile_interval and
// array_quantiles would select from the first n outcomes, found with far
// less work than a copy and two selections.  After a check, the next
// check's order statistics lie, almost always, within a window around this
// check's interval (its width again on each side), so one pass counts the
// outcomes below the window and gathers those in it, and only those are
// selected.  When a position wanted falls outside the window, or there is
// none yet, the whole run is copied and selected.  Either way the values
// are the exact order statistics, so the verdict is the public functions'.
//
// The pass runs in blocks, spread over the pool where it pays: each block
// counts its own outcomes and gathers its own into its own part of the
// copy, then the parts are closed up in block order.  Counts are exact and
// an order statistic does not depend on the order of the values it is
// selected from, so the verdict is the same on any thread count.  The
// ranks of an interval depend on n alone: ranks(n) may be had before the
// outcomes are (the run's calling thread finds them while helpers run).
class quantile_check {
   public:
    // Has the memory the check at n may need: a copy of n outcomes and the
    // counts of its blocks.  Had before the run up to n, so that a check
    // that cannot be made costs no model call.
    bool prepare(int n) { return reserve(static_cast<size_t>(n)); }

    // The interval's ranks at n, kept for the check at n.
    void find_ranks(const precision_target &t, int n) {
        if (ranks_n_ == n) return;
        ranks_ = sampling::detail::binomial_quantile_ranks(n, t.p, t.confidence);
        ranks_n_ = n;
    }

    // SAMPLING_OK, SAMPLING_NOT_PRECISE or SAMPLING_ERROR_NAN, once
    // prepare(n) has held.  out[0 .. scanned) is known to hold no NaN; the
    // pass takes up to `threads` threads (as sample_model's).
    int operator()(const precision_target &t, const double *out, int n, int scanned, int threads) {
        if (!have_window_ && sampling::detail::holds_nan(out + scanned, n - scanned))
            return SAMPLING_ERROR_NAN;
        find_ranks(t, n);
        const auto ranks = ranks_;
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
        if (!select(out, n, wanted, count, threads)) return SAMPLING_ERROR_NAN;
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
    // A block's outcomes below the window, in it, and NaN.
    struct block_counts {
        size_t below, inside, nan;
    };

    static int blocks_of(int n) { return (n - 1) / window_block + 1; }

    // Counts block b of out[0..n) against the window, and gathers the
    // values in it at scratch_[its first index ..].
    void count_block(const double *out, int n, int b) {
        const int lo = b * window_block, hi = std::min(n, lo + window_block);
        const range w = window_;
        size_t below = 0, inside = 0, nan = 0;
        for (int i = lo; i < hi; ++i) {  // no branch, so that it runs in vector lanes
            const double x = out[i];
            below += static_cast<size_t>(x < w.lo);
            inside += static_cast<size_t>((x >= w.lo) & (x <= w.hi));
            nan += static_cast<size_t>(x != x);
        }
        double *gathered = scratch_.get() + lo;
        if (inside != 0)
            for (int i = lo; i < hi; ++i)
                if ((out[i] >= w.lo) & (out[i] <= w.hi)) *gathered++ = out[i];
        counts_[b] = {below, inside, nan};
    }

    // The window's pass over out[0..n): false when it met a NaN; else
    // *below and *inside are the outcomes below and in the window, and
    // those in it are scratch_[0 .. *inside).
    bool count_window(const double *out, int n, int threads, size_t *below, size_t *inside) {
        const int blocks = blocks_of(n);
        threads = sampling::detail::call_threads(threads);
        const int workers = std::min(
            sampling::detail::workers_for(window_seconds_each * static_cast<double>(n), threads), blocks);
        sampling::detail::spread_blocks(workers, {0, blocks, 1}, [this, out, n](int lo, int hi) {
            for (int b = lo; b < hi; ++b) count_block(out, n, b);
        });
        *below = *inside = 0;
        for (int b = 0; b < blocks; ++b) {
            if (counts_[b].nan != 0) return false;
            // Closes up the gathered parts: each moves down, never over a part not yet moved.
            std::memmove(scratch_.get() + *inside, scratch_.get() + static_cast<size_t>(b) * window_block,
                         counts_[b].inside * sizeof(double));
            *below += counts_[b].below;
            *inside += counts_[b].inside;
        }
        return true;
    }

    // Puts order statistics wanted[0..count) of out[0..n) in scratch_, the
    // sorted run's position k at scratch_[k - offset_]; false when the
    // window's pass met a NaN.
    bool select(const double *out, int n, size_t *wanted, int count, int threads) {
        if (have_window_) {
            size_t below, inside;
            if (!count_window(out, n, threads, &below, &inside)) return false;
            if (wanted[0] >= below && wanted[count - 1] < below + inside) {
                for (int i = 0; i < count; ++i) wanted[i] -= below;
                sampling::detail::select_positions(scratch_.get(), static_cast<int>(inside), wanted, count);
                offset_ = below;
                return true;
            }
        }
        std::memcpy(scratch_.get(), out, static_cast<size_t>(n) * sizeof *out);
        sampling::detail::select_positions(scratch_.get(), n, wanted, count);
        offset_ = 0;
        return true;
    }

    double value(size_t k) const { return scratch_[k - offset_]; }

    bool reserve(size_t m) {
        if (m <= capacity_) return true;
        scratch_.reset(new (std::nothrow) double[m]);
        counts_.reset(new (std::nothrow) block_counts[static_cast<size_t>(blocks_of(static_cast<int>(m)))]);
        const bool had = scratch_ != nullptr && counts_ != nullptr;
        capacity_ = had ? m : 0;
        return had;
    }

    std::unique_ptr<double[]> scratch_;
    std::unique_ptr<block_counts[]> counts_;
    size_t capacity_ = 0, offset_ = 0;
    bool have_window_ = false;
    range window_{};
    sampling::detail::quantile_ranks ranks_{};
    int ranks_n_ = 0;  // the count ranks_ are for; 0: none
};

// run_until's state from one step to the next.  Each step runs the
// simulations from the count last reached to the next one.  A mean's check
// of the count last reached runs meanwhile on the run's calling thread
// (caller_work.h), and when that check ends the run, the step's outcomes
// are dropped: its passes are in index order on one thread, so the run
// ahead hides them.  A quantile's check waits for the step and then takes
// the pool, which its window's pass spreads over; the calling thread finds
// the new count's ranks while the step runs.
class until_loop {
   public:
    until_loop(const precision_target &t, const double *out, int threads)
        : t_(t), out_(out), threads_(threads) {}

    // The check at n; out[0 .. scanned) was checked before.
    int check(int n, int scanned) {
        return t_.watch == SAMPLING_WATCH_MEAN ? mean_(t_, out_, n)
                                               : quantile_(t_, out_, n, scanned, threads_);
    }

    bool prepare(int n) { return t_.watch != SAMPLING_WATCH_QUANTILE || quantile_.prepare(n); }

    // Whether a step checks the count last reached while it runs (the
    // mean), or the count it reaches once it has run (a quantile).
    bool checks_ahead() const { return t_.watch == SAMPLING_WATCH_MEAN; }

    // The work of the step from `reached` to `next`: for the mean, the
    // check at `reached` (none at 0, before the first step), of the
    // outcomes from `scanned` on; for a quantile, the ranks of the check
    // at `next`.
    sampling::detail::caller_work step(int scanned, int reached, int next) {
        scanned_ = scanned;
        reached_ = reached;
        next_ = next;
        verdict_ = SAMPLING_NOT_PRECISE;
        worked_ = false;
        skip_.store(false, std::memory_order_relaxed);
        return {work, this, &skip_};
    }

    // The step's check, made if the run did not make it: SAMPLING_NOT_PRECISE
    // while the run goes on (always, for a quantile's step).
    int verdict(const sampling::detail::caller_work &w) {
        if (!worked_) w.run();
        return verdict_;
    }

   private:
    static void work(void *self) {
        auto &loop = *static_cast<until_loop *>(self);
        loop.worked_ = true;
        if (!loop.checks_ahead()) {
            loop.quantile_.find_ranks(loop.t_, loop.next_);
            return;
        }
        if (loop.reached_ > 0) loop.verdict_ = loop.check(loop.reached_, loop.scanned_);
        if (loop.verdict_ != SAMPLING_NOT_PRECISE) loop.skip_.store(true, std::memory_order_relaxed);
    }

    const precision_target &t_;
    const double *out_;
    int threads_;
    mean_check mean_;
    quantile_check quantile_;
    int scanned_ = 0, reached_ = 0, next_ = 0, verdict_ = SAMPLING_NOT_PRECISE;
    bool worked_ = false;
    std::atomic<bool> skip_{false};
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
              int *done, int threads) {
    *done = 0;
    until_loop loop(t, out, threads);
    for (int scanned = 0, reached = 0, n = start;;) {
        if (!loop.prepare(n)) {
            const bool unchecked = loop.checks_ahead() && reached > 0;
            const int status = unchecked ? loop.check(reached, scanned) : SAMPLING_NOT_PRECISE;
            return status != SAMPLING_NOT_PRECISE ? status : SAMPLING_ERROR_RESOURCES;
        }
        const sampling::detail::caller_work work = loop.step(scanned, reached, n);
        const int ran = run(context, reached, n - reached, out, work);
        const int verdict = loop.verdict(work);
        if (verdict != SAMPLING_NOT_PRECISE) return verdict;  // *done stays at the count checked
        if (ran == SAMPLING_ERROR_LABEL) *done = n;           // written, NaN where a label was bad
        if (ran != SAMPLING_OK) return ran;
        *done = n;
        if (n == limit || !loop.checks_ahead()) {
            const int status = loop.check(n, reached);
            if (n == limit || status != SAMPLING_NOT_PRECISE) return status;
        }
        scanned = reached;
        reached = n;
        n = static_cast<int>(std::min<int64_t>(int64_t{2} * n, limit));
    }
}

}  // namespace sampling::detail

namespace {

// A described run's range [first, first + n) of simulations, for run_until:
// simulations run->first + first on.
int run_described_range(void *context, int first, int n, double *out,
                        const sampling::detail::caller_work &work) {
    sample_run range = *static_cast<const sample_run *>(context);
    range.first += static_cast<uint64_t>(first);
    return sampling::detail::run_model_with(&range, out + first, n, &work);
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
    return sampling::detail::run_until(run_described_range, &plain, t, start, limit, out, done, run->threads);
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
