// plans.h - a run's plan and correlation: the coordinates they give its
// labels (plans.cpp, with sample_input_dist, which turns a coordinate into a
// value).
//
// Internal.  A planned run is one with the Latin or the Sobol' plan, or with
// a correlation: its walkers carry a run_plan and a plan_slot a positioned
// label (inputs.h).  Every coordinate is a function of (seed, simulation
// index, label) alone, computed where the model asks for it: no simulation
// depends on another, so the bits do not depend on threads or on how the
// range is split.
#ifndef SAMPLING_MODEL_PLANS_H
#define SAMPLING_MODEL_PLANS_H

#include <cstdint>

#include "sampling/model/inputs.h"

namespace sampling::detail {

// SAMPLING_OK, or SAMPLING_ERROR_RANGE for a plan that is none of the three
// or the Latin plan with a block size below 1.
int check_plan(int plan, int plan_size);

// The plan of a run with these fields; false for a plain run (the random
// plan and no correlation), which needs none.  The fields have passed
// check_plan.
bool make_plan(int plan, int plan_size, uint64_t seed, const sample_correlation *correlation, run_plan *out);

// Sets up a planned run's plan slot `slot` for `label`, as the label is
// positioned in a chunk.
void position_plan(sample_simulation *sim, uint32_t slot, uint32_t label);

}  // namespace sampling::detail

#endif
