// convert.h - what Python hands the extension, checked and converted, and
// the library's status codes turned into Python exceptions.
//
// Every refusal is an exception carrying the library's reason: ValueError
// for a bad parameter or count, TypeError for an argument of the wrong
// kind, MemoryError when memory could not be had.
#ifndef SAMPLING_PYTHON_CONVERT_H
#define SAMPLING_PYTHON_CONVERT_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>

namespace sampling::python {

namespace py = pybind11;

// A generator state or seed: an int in [0, 2^64 - 1]; ValueError outside,
// TypeError for anything but an int.
uint64_t to_state(py::handle value, const char *name);

// An unsigned 64-bit value back as a Python int.
py::int_ from_state(uint64_t state);

// A count the C calls take as int: an int in [0, INT_MAX]; ValueError
// outside it.
int to_count(py::handle value, const char *name);

// Any array-like of real numbers as a C-contiguous float64 array: the same
// array when it already is one, otherwise a converted copy.  Complex,
// string and object arrays are refused with TypeError.
py::array_t<double, py::array::c_style> to_doubles(py::handle value, const char *name);

// The same, always a fresh copy the caller may reorder.
py::array_t<double, py::array::c_style> copy_of_doubles(py::handle value, const char *name);

// A boolean mask of n elements as a C-contiguous bool array; TypeError for
// another dtype, ValueError for another size.
py::array_t<bool, py::array::c_style> to_mask(py::handle value, size_t n, const char *name);

// The values and weights of a discrete draw: two float64 arrays of one
// length k >= 1 (ValueError otherwise).
struct discrete_table {
    py::array_t<double, py::array::c_style> values, weights;
    int k;
};
discrete_table to_discrete(py::handle values, py::handle weights);

// Throws the exception for a status code of sampling.h that means the call
// did nothing (SAMPLING_ERROR_NULL, _COUNT, _RANGE, _BOUNDS, _RESOURCES,
// _LABEL), with the library's reason and `what` (the operation) before it.
// SAMPLING_OK and the codes that come with results (too few values, NaN)
// return.
void raise_for_status(int status, const char *what);

}  // namespace sampling::python

#endif
