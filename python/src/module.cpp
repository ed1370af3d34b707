// module.cpp - the extension sampling._sampling; the package sampling
// (python/sampling/__init__.py) is its public face.
#include <pybind11/pybind11.h>

#include "bind.h"
#include "convert.h"
#include "samplers.h"
#include "sampling/sampling.h"

namespace py = pybind11;

// Builds the extension module's contents at import: the bind_ calls register types and functions
// on m, then the lines after them add two functions and three constants directly.
PYBIND11_MODULE(_sampling, m) {
    m.doc() = "The C library's samplers, labelled inputs and summaries (see the package sampling).";
    sampling::python::bind_state(m);
    sampling::python::bind_dist(m);  // before Inputs, whose dist method takes its Distribution
    // pybind11 writes a method's signature text when the method is defined, so a class registered
    // after this call would show there under its C++ name.
    sampling::python::bind_inputs(m);
    sampling::python::bind_summaries(m);
    sampling::python::bind_until(m);
    sampling::python::bind_correlation(m);
    m.def(
        "seed",
        [](py::handle key) {
            return sampling::python::from_state(sample_seed(sampling::python::to_state(key, "key")));
        },
        py::arg("key"),
        "sample_seed: the state mixed from key (an int in [0, 2**64 - 1]) where the streams of\n"
        "Simulations(key, ...) begin; State(seed(1)) draws ordinary first numbers, where State(1)\n"
        "takes the small state as it is and its first draws are extreme.");
    m.def("available_cpus", &sampling_available_cpus,
          "The CPUs this process may use (affinity mask, cgroup quota): what threads=0 means.");
    // Gathered from the same for_each_sampler walk that bind_inputs defines its methods from, so
    // the two lists cannot drift apart; discrete, bound separately there, is not included.
    py::list names;
    sampling::python::for_each_sampler([&names](const auto &l) { names.append(l.name); });
    m.attr("SAMPLERS") = py::tuple(names);  // the sampler methods of State and Inputs
    m.attr("INPUT_LABELS") = SAMPLING_INPUT_LABELS;
    m.attr("MODEL_STREAMS") = SAMPLING_MODEL_STREAMS;
}
