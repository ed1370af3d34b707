// bind.h - the parts of the module sampling._sampling, each bound in a file
// of its own, and the objects they share.
#ifndef SAMPLING_PYTHON_BIND_H
#define SAMPLING_PYTHON_BIND_H

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "sampling/sampling.h"

namespace sampling::python {

namespace py = pybind11;

// sampling.State: one caller-owned generator state.
struct generator_state {
    uint64_t state;
};

// Where the draws of sampling.Inputs keep the states from before a draw
// until it is done (inputs.cpp).
struct state_backup;

// A correlation made by sample_correlation_create, freed with the last
// holder: the sampling.Correlation that made it and the Inputs of the runs
// that use it.
using shared_correlation = std::shared_ptr<const sample_correlation>;

// How a run spreads its labels' values (sample_run's plan, plan_size and
// correlation), checked: what Simulations(plan=, plan_size=, correlation=)
// gives its Inputs.
struct run_plan {
    int plan = SAMPLING_PLAN_RANDOM;
    int plan_size = 0;
    shared_correlation correlation;  // null: every label independent

    // The random plan without a correlation: each input draws from its stream.
    bool plain() const { return plan == SAMPLING_PLAN_RANDOM && correlation == nullptr; }
};

// The plan, plan_size and correlation arguments of Simulations and until,
// checked (correlation.cpp): ValueError for a plan that is not one of
// PLANS, a plan_size missing or below 1 with the Latin plan or given with
// another; TypeError for a correlation that is no Correlation.
run_plan to_run_plan(py::handle plan, py::handle plan_size, py::handle correlation);

// What a planned run's Inputs needs to give its label the run's coordinates
// (inputs.cpp): the run that holds them, the label, and which states have
// had theirs.
struct planned_label {
    sample_run run;  // seed, first, threads, plan, plan_size, correlation; the model set at each use
    shared_correlation correlation;  // the run's, kept while the Inputs lives
    uint32_t label;
    // given[i]: element i's coordinate was handed out, so its later draws
    // continue its stream.  Null with none given; every_given: all were.
    std::unique_ptr<bool[]> given;
    bool every_given = false;
};

// sampling.Inputs: the states of one label in n simulations, drawn from
// together, the threads its draws use (< 1: every CPU), the backup every
// Inputs shares, and under a plan or a correlation its planned label.
struct input_states {
    std::unique_ptr<uint64_t[]> states;
    size_t n;
    int threads;
    std::shared_ptr<state_backup> backup;
    std::unique_ptr<planned_label> planned;  // null: a plain run's Inputs
};

// A sampling.dist distribution (dist.cpp): the C value, the parameters as
// the constructor took them (floats, and the read-only arrays the value
// points at or was fitted from), which repr and .parameters show, and what
// one draw costs on one thread (families.h; 0 when not known) for the first
// piece of a draw.
struct distribution {
    sampling_dist d;
    std::vector<std::pair<const char *, py::object>> parameters;
    double ns;
};

void bind_state(py::module_ &m);        // state.cpp
void bind_inputs(py::module_ &m);       // inputs.cpp
void bind_summaries(py::module_ &m);    // summaries.cpp
void bind_until(py::module_ &m);        // until.cpp
void bind_dist(py::module_ &m);         // dist.cpp
void bind_correlation(py::module_ &m);  // correlation.cpp

}  // namespace sampling::python

#endif
