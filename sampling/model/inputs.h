// inputs.h - the labelled input streams of a simulation, as a thread walks
// its rows of simulations.
//
// Internal.  Label l of simulation i starts at the mixed seed jumped by
// i * 2^32 + l * 2^20 steps.  Jumps commute, so going from simulation i to
// i + 1 moves every label's start by the same map as the simulation's own
// start: one byte-table step (next_stream).  A thread therefore keeps, for
// each label its model has asked for in the current chunk of rows, the
// label's start, and moves only those labels from row to row; a label is
// jumped to once, when first asked for in a chunk.
//
// A row is one simulation for a plain run.  For the sensitivity design a row
// is two simulations, A (2j) and B (2j + 1), and each model call of the row
// reads some labels from B's streams (those in [b_lo, b_hi)) and the rest
// from A's.
//
// Everything here belongs to one thread: the walker, its simulation and its
// label table are never shared.
#ifndef SAMPLING_MODEL_INPUTS_H
#define SAMPLING_MODEL_INPUTS_H

#include <cstdint>
#include <memory>

#include "sampling/rng/jump.h"
#include "sampling/streams.h"

struct sample_correlation;
struct sample_run;

namespace sampling::detail {

// Sets *run to the plain labelled run the older entry points describe:
// sample_run_init's, with these fields (the model left to the caller).
void init_plain_run(sample_run *run, void *context, uint64_t seed, uint64_t first, int threads);

struct caller_work;

// sample_run_model(run, out, n) with the caller's work run once on the
// calling thread while the helpers walk (chunks.h's run_chunked; the run
// has no watch): once the work sets its skip flag, no chunk is started,
// and the outcomes and the status are of no use.  work NULL: exactly
// sample_run_model.
int run_model_with(const sample_run *run, double *out, int n, const caller_work *work);

// One label of the simulation a thread runs.
struct input_slot {
    // Where the label starts in the row's A and B simulations; in a plain
    // walk, where it starts in this row and the next.
    uint64_t start[2];
    uint64_t state;     // what the model draws from: sample_input returns its address
    uint32_t label;
};

// A run's plan and correlation, when it has either (plans.h): what gives
// each label its coordinate.  Shared read-only by the run's threads.
struct run_plan {
    int kind;             // SAMPLING_PLAN_RANDOM (with a correlation), _LATIN or _SOBOL
    uint64_t block;       // the Latin plan's block size N
    unsigned block_bits;  // bits that hold [0, N): the permutation's width
    double strata;        // N as a double
    double stratum_width; // 1 / N, rounded
    uint64_t seed;        // the run's seed: the Sobol' plan's scrambles
    uint64_t latin_base;  // sample_seed(seed): the Latin permutations' keys start here
    const sample_correlation *correlation;  // NULL: none
};

// Where the current simulation sits in its Latin block, kept from one
// simulation to the next so that a walk of consecutive rows needs no
// division.
struct latin_place {
    uint64_t simulation;  // the simulation these are for; UINT64_MAX: none yet
    uint64_t block;       // floor(simulation / N)
    uint64_t offset;      // simulation mod N
};

// What a planned run keeps for a positioned label, beside its input_slot
// (plan_slots[i] is slots[i]'s).  `given` and `scored` hold the simulation
// index + 1 they were last set for, so a new row needs no reset.
struct plan_slot {
    uint64_t given;       // the coordinate was handed out in this simulation
    uint64_t scored;      // z and coordinate are this simulation's (labels of a correlation)
    double z;             // Phi^-1 of the label's uniform
    double coordinate;    // the label's correlated coordinate
    uint64_t key_block;   // the Latin block `key` belongs to, + 1
    uint64_t key;         // the Latin permutation's key for (seed, label, block), or the Sobol' scramble's
    uint64_t point_for;   // the Sobol' point `point` is simulation point_for - 1's
    uint32_t point;       // its unscrambled bits, reversed
    int place;            // the label's place in the correlation, or -1
};

}  // namespace sampling::detail

// The labels a thread has positioned in its current chunk are slots[0 ..
// used), in the order the model first asked for them; index[label] is the
// label's slot plus 1, or 0 for a label not positioned in this chunk.  Both
// tables sit in the simulation itself, so that sample_input's one load is
// the index entry.
struct sample_simulation {
    uint32_t used;
    uint64_t chunk_start;      // where the chunk's first row's A simulation starts
    uint64_t rows_into_chunk;  // the current row's distance from the chunk's first
    uint32_t b_lo, b_hi;       // labels read from B's row in this call
    uint64_t stride;           // simulations a row: 1 (A), or 2 (A and B)
    bool bad_label;            // the model asked for a label past the last in this call
    uint64_t fallback;         // what such a label draws from
    uint64_t simulation;       // the current row's (A) simulation index
    const sampling::detail::run_plan *plan;  // NULL for a plain run
    sampling::detail::plan_slot *plan_slots;  // with a plan: one a slot
    sampling::detail::latin_place latin;     // the Latin plan's
    uint16_t index[SAMPLING_INPUT_LABELS];
    sampling::detail::input_slot slots[SAMPLING_INPUT_LABELS];
};

namespace sampling::detail {

// A thread's walk over rows of simulations, with its label table.
class simulation_walker {
   public:
    // Row r is simulation first + r, or with pairs the two simulations
    // first + 2r (A) and first + 2r + 1 (B).  Allocates the label table
    // (about 170 KB, of which the model's labels are touched), and with a
    // plan its plan slots (about 200 KB more); ready() tells whether it
    // could.
    simulation_walker(uint64_t seed, uint64_t first, bool pairs, const run_plan *plan = nullptr);

    bool ready() const { return sim_ != nullptr && (sim_->plan == nullptr || plan_slots_ != nullptr); }

    // Makes `row` the current row: one step from the row before it, which
    // a walk of consecutive rows always is, else a jump (a new chunk).
    void enter(int row) {
        if (row == row_ + 1)
            next_row();
        else
            begin_chunk(row);
        row_ = row;
        sim_->simulation = first_ + sim_->stride * static_cast<uint64_t>(row);
    }

    // A model call of the current row, reading labels [b_lo, b_hi) from B's
    // row: every positioned label's state starts at its start (for plain
    // rows, next_row has set it: they have one call a row).  After the call,
    // failed() tells whether it asked for a bad label.
    sample_simulation *begin_call(uint32_t b_lo = 0, uint32_t b_hi = 0);
    bool failed() const { return sim_->bad_label; }

    // Rows [lo, hi) of a plain walk (no pairs): call(row, sim) for each in
    // turn, the row entered as by enter and begin_call, with only what one
    // call a row needs.  sim->bad_label tells call whether the model asked
    // for a bad label; it is cleared for the next row.
    template <typename Call>
    void walk_plain(int lo, int hi, const Call &call);

   private:
    void begin_chunk(int row);
    void next_row();
    void next_plain_row();

    uint64_t seed_, first_;
    int row_ = -2;                            // the current row; none yet
    std::unique_ptr<sample_simulation> sim_;  // about 170 KB, of which the model's labels are touched
    std::unique_ptr<plan_slot[]> plan_slots_;  // a planned run's, else none
};

// Inline: both run for every row, the first for every label the model uses.

inline void simulation_walker::next_row() {
    if (sim_->stride == 1) {
        next_plain_row();
        return;
    }
    ++sim_->rows_into_chunk;
    input_slot *const slots = sim_->slots;
    const uint32_t used = sim_->used;
    // Pairs of rows: the next A simulation follows this row's B.
    for (uint32_t i = 0; i < used; ++i) {
        slots[i].start[0] = next_stream(slots[i].start[1]);
        slots[i].start[1] = next_stream(slots[i].start[0]);
    }
}

// One model call a row, which reads every label from its start: the state
// is set here, and begin_call has nothing to do.  start[1] is the next row's
// start, worked out a row ahead, so the model never waits for its lookups;
// it is never zero (a step's image), so the step needs no test.  Only a
// plan reads start[0], the row's start, once the model has drawn.
inline void simulation_walker::next_plain_row() {
    ++sim_->rows_into_chunk;
    input_slot *const slots = sim_->slots;
    const uint32_t used = sim_->used;
    if (sim_->plan != nullptr)
        for (uint32_t i = 0; i < used; ++i) slots[i].start[0] = slots[i].start[1];
    for (uint32_t i = 0; i < used; ++i) {
        slots[i].state = slots[i].start[1];
        next_nonzero_stream_in_place(&slots[i].start[1]);
    }
}

template <typename Call>
void simulation_walker::walk_plain(int lo, int hi, const Call &call) {
    if (lo >= hi) return;
    sample_simulation *const sim = sim_.get();
    const auto run = [this, sim, &call](int row) {
        sim->simulation = first_ + static_cast<uint64_t>(row);
        call(row, sim);
        sim->bad_label = false;
    };
    if (lo == row_ + 1)
        next_plain_row();
    else
        begin_chunk(lo);
    run(lo);
    for (int row = lo + 1; row < hi; ++row) {
        next_plain_row();
        run(row);
    }
    row_ = hi - 1;
}

inline sample_simulation *simulation_walker::begin_call(uint32_t b_lo, uint32_t b_hi) {
    if (sim_->stride == 2) {
        input_slot *const slots = sim_->slots;
        const uint32_t used = sim_->used;
        for (uint32_t i = 0; i < used; ++i)
            slots[i].state = slots[i].start[slots[i].label >= b_lo && slots[i].label < b_hi ? 1 : 0];
    }
    sim_->b_lo = b_lo;
    sim_->b_hi = b_hi;
    sim_->bad_label = false;
    return sim_.get();
}

}  // namespace sampling::detail

#endif
