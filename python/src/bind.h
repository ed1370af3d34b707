// bind.h - the parts of the module sampling._sampling, each bound in a file
// of its own, and the objects they share.
#ifndef SAMPLING_PYTHON_BIND_H
#define SAMPLING_PYTHON_BIND_H

#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

namespace sampling::python {

namespace py = pybind11;

// sampling.State: one caller-owned generator state.
struct generator_state {
    uint64_t state;
};

// sampling.Inputs: the states of one label in n simulations, drawn from
// together, and the threads its draws use (< 1: every CPU).
struct input_states {
    std::vector<uint64_t> states;
    int threads;
};

void bind_state(py::module_ &m);      // state.cpp
void bind_inputs(py::module_ &m);     // inputs.cpp
void bind_summaries(py::module_ &m);  // summaries.cpp
void bind_until(py::module_ &m);      // until.cpp

}  // namespace sampling::python

#endif
