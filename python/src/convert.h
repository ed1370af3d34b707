// convert.h - what Python hands the extension, checked and converted, and
// the library's status codes turned into Python exceptions.
//
// Every refusal is an exception carrying the library's reason or the
// argument's name: ValueError for a bad parameter or count (an int outside
// the C type's range among them), OverflowError for a number too large for
// a double, TypeError for an argument of the wrong kind, MemoryError when
// memory could not be had.  Every int and double argument of a bound call
// comes through these, never through pybind11's own casts, whose refusals
// name no argument.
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

// An int argument of a C call (threads, bins, factors): an int in
// [-2**31, 2**31 - 1], ValueError outside.  A float is refused with
// TypeError (1.5 bins is a slip, not a request); another number that is no
// int (a NumPy float32, a Fraction, a 0-d array) is truncated as int()
// truncates it, as pybind11's own int conversion takes it.
int to_int(py::handle value, const char *name);

// A real argument (a sampler's parameter, a bound, p, a confidence): a
// float or any number float() takes, strings excepted; OverflowError for an
// int past the largest double (about 1.8e308), TypeError for what is not a
// number.
double to_real(py::handle value, const char *name);

// An argument that to_real or to_int converts in the call, where its name
// is known, taken as Python gave it; signatures show it as the float or int
// it becomes.
struct real_argument : py::object {
    PYBIND11_OBJECT_DEFAULT(real_argument, py::object, any_object)
    static bool any_object(PyObject *) { return true; }
};
struct int_argument : py::object {
    PYBIND11_OBJECT_DEFAULT(int_argument, py::object, any_object)
    static bool any_object(PyObject *) { return true; }
};

// A label, an int in [0, SAMPLING_INPUT_LABELS): ValueError outside.
uint32_t to_label(py::handle value);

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

namespace pybind11::detail {
template <>
struct handle_type_name<sampling::python::real_argument> {
    static constexpr auto name = const_name("float");
};
template <>
struct handle_type_name<sampling::python::int_argument> {
    static constexpr auto name = const_name("int");
};
}  // namespace pybind11::detail

#endif
