// inputs.cpp - labelled input streams and the model runs that use them.
#include "sampling/model/inputs.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

#include "sampling/model/checks.h"
#include "sampling/model/chunks.h"
#include "sampling/model/plans.h"
#include "sampling/model_runs.h"
#include "sampling/rng/jump.h"
#include "sampling/rng/seed.h"

using sampling::detail::input_slot;
using sampling::detail::jumped;
using sampling::detail::next_stream;
using sampling::detail::run_stream_start;

namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// Steps from a simulation's start to where `label` starts.
constexpr uint64_t label_offset(uint32_t label) { return uint64_t{label} * SAMPLING_INPUT_STEPS; }

// A label's first use in the current chunk: its starts in the current row,
// jumped to from the chunk's first row, and a slot for it; its state is set
// to the start this call reads.
uint64_t *position(sample_simulation *sim, uint32_t label) {
    input_slot &s = sim->slots[sim->used];
    const uint64_t rows = sim->rows_into_chunk * sim->stride;
    s.start[0] = jumped(sim->chunk_start, (rows << SAMPLING_MODEL_STREAM_BITS) + label_offset(label));
    s.start[1] = next_stream(s.start[0]);
    s.label = label;
    s.state = s.start[label >= sim->b_lo && label < sim->b_hi ? 1 : 0];
    if (sim->plan != nullptr) sampling::detail::position_plan(sim, sim->used, label);
    sim->index[label] = static_cast<uint16_t>(++sim->used);
    return &s.state;
}

// Everything but a positioned label: kept out of sample_input so that its
// common path saves no registers.
[[gnu::noinline]] uint64_t *first_use(sample_simulation *sim, uint32_t label) {
    if (sim == nullptr) return nullptr;
    if (label < SAMPLING_INPUT_LABELS) return position(sim, label);
    sim->bad_label = true;
    sim->fallback = SAMPLING_INPUT_FALLBACK_STATE;
    return &sim->fallback;
}

}  // namespace

namespace sampling::detail {

void init_plain_run(sample_run *run, void *context, uint64_t seed, uint64_t first, int threads) {
    sample_run_init(run);
    run->context = context;
    run->seed = seed;
    run->first = first;
    run->threads = threads;
}

simulation_walker::simulation_walker(uint64_t seed, uint64_t first, bool pairs, const run_plan *plan)
    : seed_(seed), first_(first), sim_(new (std::nothrow) sample_simulation) {
    if (sim_ == nullptr) return;
    // The slots are left as they are: one is read only once positioned.
    std::memset(sim_->index, 0, sizeof sim_->index);
    sim_->used = 0;
    // A plain walk reads every label from A and clears bad_label after each
    // call: both start as a call of begin_call() leaves them.
    sim_->b_lo = sim_->b_hi = 0;
    sim_->bad_label = false;
    sim_->stride = pairs ? 2 : 1;
    sim_->plan = plan;
    sim_->latin.simulation = UINT64_MAX;
    if (plan != nullptr) plan_slots_.reset(new (std::nothrow) plan_slot[SAMPLING_INPUT_LABELS]);
    sim_->plan_slots = plan_slots_.get();
}

void simulation_walker::begin_chunk(int row) {
    for (uint32_t i = 0; i < sim_->used; ++i) sim_->index[sim_->slots[i].label] = 0;
    sim_->used = 0;
    sim_->rows_into_chunk = 0;
    const uint64_t simulation = first_ + sim_->stride * static_cast<uint64_t>(row);
    sim_->chunk_start = run_stream_start(seed_, simulation << SAMPLING_MODEL_STREAM_BITS);
}

}  // namespace sampling::detail

namespace {

using sampling::detail::simulation_walker;

// A plain run's walker: one model call a row, every label from A.
template <typename Simulate>
struct input_walker {
    simulation_walker w;
    Simulate simulate;  // simulate(j, sim): runs simulation j
    std::atomic<bool> *failed;

    bool ready() const { return w.ready(); }

    void walk(int lo, int hi) {
        w.walk_plain(lo, hi, [this](int j, sample_simulation *sim) {
            simulate(j, sim);
            if (sim->bad_label) failed->store(true, std::memory_order_relaxed);
        });
    }
};

// The walkers of a planned run carry its plan (NULL: a plain run).
template <typename Simulate>
int run_inputs(uint64_t seed, uint64_t first, int n, int threads, const Simulate &simulate,
               sampling::detail::run_watch *watch, const sampling::detail::run_plan *plan,
               const sampling::detail::caller_work *work) {
    std::atomic<bool> failed{false};
    const bool ran = sampling::detail::run_chunked(
        n, threads,
        [=, &failed] {
            return input_walker<Simulate>{simulation_walker(seed, first, false, plan), simulate, &failed};
        },
        watch, work);
    if (!ran) return SAMPLING_ERROR_RESOURCES;
    if (watch != nullptr && watch->stopped() && watch->completed() < n) return SAMPLING_STOPPED;
    return failed.load() ? SAMPLING_ERROR_LABEL : SAMPLING_OK;
}

// The outcome of one simulation, or k of them, written for row j: NaN when
// the model asked for a bad label.
struct one_outcome {
    input_model_fn model;
    void *context;
    double *out;
    void operator()(int j, sample_simulation *sim) const {
        const double x = model(context, sim);
        out[j] = sim->bad_label ? not_a_number : x;
    }
};

struct row_of_outcomes {
    input_model_rows_fn model;
    void *context;
    size_t width;
    double *out;
    void operator()(int j, sample_simulation *sim) const {
        double *row = out + static_cast<size_t>(j) * width;
        model(context, sim, row);
        if (sim->bad_label)
            for (size_t i = 0; i < width; ++i) row[i] = not_a_number;
    }
};

// The checks of a described run, before anything is called.
int check_described(const sample_run *run, const double *out, int n) {
    if (run->model == nullptr && run->k < 1) return SAMPLING_ERROR_COUNT;
    const bool one_model = (run->model != nullptr) != (run->rows_model != nullptr);
    const int status = sampling::detail::check_model_run(one_model, out != nullptr, run->first, n);
    return status != SAMPLING_OK ? status : sampling::detail::check_plan(run->plan, run->plan_size);
}


int run_described(const sample_run *run, double *out, int n,
                  const sampling::detail::caller_work *work = nullptr) {
    if (run == nullptr) return SAMPLING_ERROR_NULL;
    if (run->done != nullptr) *run->done = 0;
    const int status = check_described(run, out, n);
    if (status != SAMPLING_OK || n == 0) return status;
    const bool rows = run->model == nullptr;
    sampling::detail::run_watch watch(run->watch, run->watch_context, n);
    sampling::detail::run_watch *const watched = run->watch != nullptr ? &watch : nullptr;
    sampling::detail::run_plan plan;
    const sampling::detail::run_plan *const planned =
        sampling::detail::make_plan(run->plan, run->plan_size, run->seed, run->correlation, &plan) ? &plan
                                                                                                    : nullptr;
    const int ran =
        rows ? run_inputs(run->seed, run->first, n, run->threads,
                          row_of_outcomes{run->rows_model, run->context, static_cast<size_t>(run->k), out},
                          watched, planned, work)
             : run_inputs(run->seed, run->first, n, run->threads, one_outcome{run->model, run->context, out},
                          watched, planned, work);
    if (run->done != nullptr && ran != SAMPLING_ERROR_RESOURCES)
        *run->done = ran == SAMPLING_STOPPED ? watch.completed() : n;
    return ran;
}

}  // namespace

int sampling::detail::run_model_with(const sample_run *run, double *out, int n, const caller_work *work) {
    return run_described(run, out, n, work);
}

extern "C" {

uint64_t *sample_input(sample_simulation *sim, uint32_t label) {
    if (sim != nullptr && label < SAMPLING_INPUT_LABELS) {
        const uint16_t at = sim->index[label];
        if (at != 0) return &sim->slots[at - 1].state;
    }
    return first_use(sim, label);
}

uint64_t sample_input_state(uint64_t seed, uint64_t index, uint32_t label) {
    if (label >= SAMPLING_INPUT_LABELS) return SAMPLING_INPUT_FALLBACK_STATE;
    return run_stream_start(seed, (index << SAMPLING_MODEL_STREAM_BITS) + label_offset(label));
}

void sample_run_init(sample_run *run) {
    if (run == nullptr) return;
    *run = sample_run{};
    run->k = 1;
}

int sample_run_model(const sample_run *run, double *out, int n) { return run_described(run, out, n); }

int sample_model_inputs(input_model_fn model, void *context, uint64_t seed, uint64_t first, double *out,
                        int n, int threads) {
    sample_run run;
    sampling::detail::init_plain_run(&run, context, seed, first, threads);
    run.model = model;
    return run_described(&run, out, n);
}

int sample_model_inputs_rows(input_model_rows_fn model, void *context, int k, uint64_t seed, uint64_t first,
                             double *out, int n, int threads) {
    sample_run run;
    sampling::detail::init_plain_run(&run, context, seed, first, threads);
    run.rows_model = model;
    run.k = k;
    return run_described(&run, out, n);
}

}  // extern "C"
