// convert.h - what Python hands the extension, checked and converted, and
// the refusals as Python exceptions.
//
// Every refusal of an argument names it, its domain and the value it got,
// in one form: "confidence must be in (0, 1), got 95", followed by the C
// library's code name when the library refuses the same value with a
// status ("... (SAMPLING_ERROR_RANGE)").  ValueError for a value outside its
// domain (an int outside the C type's range among them), OverflowError for
// a number too large for a double, TypeError for an argument of the wrong
// kind, MemoryError when memory could not be had.  Every int and double
// argument of a bound call comes through these, never through pybind11's
// own casts, whose refusals name no argument.
#ifndef SAMPLING_PYTHON_CONVERT_H
#define SAMPLING_PYTHON_CONVERT_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

#include "sampling/status.h"

namespace sampling::python {

namespace py = pybind11;

// The message of every refused argument: "NAME must be DOMAIN, got GOT",
// and " (NAME_OF_STATUS)" after it when `status` is the library's code for
// the same refusal.
std::string must_be(const std::string &name, const std::string &domain, const std::string &got,
                    int status = 0);

// Throws must_be's message as ValueError.
[[noreturn]] void refuse(const std::string &name, const std::string &domain, const std::string &got,
                         int status = 0);

// Throws TypeError for an argument that is not of `kind`: "size must be an
// int, not float, got 10.0".
[[noreturn]] void refuse_kind(const std::string &name, const std::string &kind, py::handle value);

// A value as a message shows it: its repr, or an int's size in bits when the
// repr would run to hundreds of digits.
std::string shown(py::handle value);

// An array as a message shows it, as NumPy prints it (summarised past 8
// elements) on one line, a matrix's rows side by side; any other value by
// its repr.
std::string shown_array(py::handle value);

// A generator state or seed: an int in [0, 2^64 - 1]; ValueError outside,
// TypeError for anything but an int.
uint64_t to_state(py::handle value, const char *name);

// An unsigned 64-bit value back as a Python int.
py::int_ from_state(uint64_t state);

// A count the C calls take as int: an int in [0, INT_MAX]; ValueError
// outside it.
int to_count(py::handle value, const char *name);

// A count of at least `low` (bins, factors, rows): an int in [low, high],
// ValueError outside it with `status`, the library's code for the refusal.
int to_count_in(py::handle value, const char *name, int low, int high, int status);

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

// The interval a real argument must lie in, each end closed or open; NaN
// lies in none.
struct real_interval {
    double low, high;
    bool low_open, high_open;

    bool holds(double x) const;
    std::string text() const;  // "[0, 1]", "(0, 1)"
};
inline constexpr real_interval probabilities{0.0, 1.0, false, false};  // p of a quantile
inline constexpr real_interval confidences{0.0, 1.0, true, true};      // an interval's confidence

// to_real, then ValueError with `status` unless the value lies in `domain`.
double to_real_in(py::handle value, const char *name, const real_interval &domain, int status = 0);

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

// A label, an int in [0, SAMPLING_INPUT_LABELS): ValueError outside, with
// `status` (a run's SAMPLING_ERROR_LABEL; a correlation refuses it with
// SAMPLING_ERROR_RANGE).
uint32_t to_label(py::handle value, const char *name = "label", int status = SAMPLING_ERROR_LABEL);

// Any array-like of real numbers as a C-contiguous float64 array: the same
// array when it already is one, otherwise a converted copy.  Complex,
// string and object arrays are refused with TypeError.
py::array_t<double, py::array::c_style> to_doubles(py::handle value, const char *name);

// The same, always a fresh copy the caller may reorder.
py::array_t<double, py::array::c_style> copy_of_doubles(py::handle value, const char *name);

// How many elements a converted array has, for the C calls that count in
// int: at least `least` (0 or 1) and at most INT_MAX, ValueError otherwise
// with `status`, the library's code when it refuses too few.
int length(const py::array &a, const char *name, int least = 0, int status = 0);

// Refuses `other` unless it has as many elements as `first`.
void same_length(const py::array &first, const char *first_name, const py::array &other,
                 const char *other_name);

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
// did nothing: MemoryError for SAMPLING_ERROR_RESOURCES; for the others
// (SAMPLING_ERROR_NULL, _COUNT, _RANGE, _BOUNDS, _LABEL,
// _NOT_POSITIVE_DEFINITE, _UNSUPPORTED), which the arguments' own checks
// refuse before a call, ValueError with the library's reason and `what`
// (the operation) before it.  SAMPLING_OK and the codes
// that come with results (too few values, NaN) return.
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
