// bind.h - the parts of the module sampling._sampling, each bound in a file
// of its own, and the objects they share.
#ifndef SAMPLING_PYTHON_BIND_H
#define SAMPLING_PYTHON_BIND_H

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sampling::python {

namespace py = pybind11;

// sampling.State: one caller-owned generator state.
struct generator_state {
    uint64_t state;
};

// Where the draws of sampling.Inputs keep the states from before a draw
// until it is done (inputs.cpp).
struct state_backup;

// sampling.Inputs: the states of one label in n simulations, drawn from
// together, the threads its draws use (< 1: every CPU), and the backup
// every Inputs shares.
struct input_states {
    std::unique_ptr<uint64_t[]> states;
    size_t n;
    int threads;
    std::shared_ptr<state_backup> backup;
};

void bind_state(py::module_ &m);      // state.cpp
void bind_inputs(py::module_ &m);     // inputs.cpp
void bind_summaries(py::module_ &m);  // summaries.cpp
void bind_until(py::module_ &m);      // until.cpp
void bind_dist(py::module_ &m);       // dist.cpp

}  // namespace sampling::python

#endif
