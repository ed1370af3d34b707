// convert.cpp - checks and conversions of Python arguments, and the
// library's status codes as exceptions.
#include "convert.h"

#include <climits>
#include <optional>
#include <string>

#include "sampling/sampling.h"

namespace sampling::python {

using namespace pybind11::literals;

namespace {

std::string type_name(py::handle value) {
    return std::string(py::str(py::type::handle_of(value).attr("__name__")));
}

// value as a message shows it: its repr, or an int's size when the repr
// would run to hundreds of digits.
std::string shown(py::handle value) {
    const std::string r = py::repr(value);
    if (r.size() <= 40 || !PyLong_Check(value.ptr())) return r;
    return "an int of " + std::string(py::str(value.attr("bit_length")())) + " bits";
}

// operator.index(value): ints and NumPy integers, TypeError for the rest
// (floats included, so that 1e6 is not silently truncated).
py::int_ as_index(py::handle value, const char *name) {
    PyObject *index = PyNumber_Index(value.ptr());
    if (index == nullptr) {
        PyErr_Clear();
        throw py::type_error(std::string(name) + " must be an int, not " + type_name(value));
    }
    return py::reinterpret_steal<py::int_>(index);
}

// An int the way pybind11 converts an int argument: a float refused,
// operator.index where it works, int() for any other number.
py::int_ as_int(py::handle value, const char *name) {
    if (!PyFloat_Check(value.ptr())) {
        PyObject *i = PyNumber_Index(value.ptr());
        if (i == nullptr) {
            PyErr_Clear();
            if (PyNumber_Check(value.ptr())) i = PyNumber_Long(value.ptr());
        }
        if (i != nullptr) return py::reinterpret_steal<py::int_>(i);
        PyErr_Clear();
    }
    throw py::type_error(std::string(name) + " must be an int, not " + type_name(value));
}

// i when it lies in [low, high].
std::optional<long long> within(const py::int_ &i, long long low, long long high) {
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(i.ptr(), &overflow);
    if (overflow != 0 || v < low || v > high) return std::nullopt;
    return v;
}

[[noreturn]] void out_of_range(py::handle value, const char *name, const char *range) {
    throw py::value_error(std::string(name) + " must be an int in " + range + ", got " + shown(value));
}

py::module_ numpy() { return py::module_::import("numpy"); }

// The array behind value, refused unless it holds real numbers.
py::array real_array(py::handle value, const char *name) {
    py::array a = numpy().attr("asarray")(value);
    const char kind = a.dtype().kind();
    if (kind != 'b' && kind != 'i' && kind != 'u' && kind != 'f')
        throw py::type_error(std::string(name) + " must hold real numbers, not " +
                             std::string(py::str(a.dtype())));
    return a;
}

}  // namespace

uint64_t to_state(py::handle value, const char *name) {
    const py::int_ i = as_index(value, name);
    const unsigned long long v = PyLong_AsUnsignedLongLong(i.ptr());
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
        PyErr_Clear();
        out_of_range(value, name, "[0, 2**64 - 1]");
    }
    return static_cast<uint64_t>(v);
}

py::int_ from_state(uint64_t state) {
    return py::reinterpret_steal<py::int_>(PyLong_FromUnsignedLongLong(state));
}

int to_count(py::handle value, const char *name) {
    const std::optional<long long> v = within(as_index(value, name), 0, INT_MAX);
    if (!v) out_of_range(value, name, "[0, 2**31 - 1]");
    return static_cast<int>(*v);
}

int to_int(py::handle value, const char *name) {
    const std::optional<long long> v = within(as_int(value, name), INT_MIN, INT_MAX);
    if (!v) out_of_range(value, name, "[-2**31, 2**31 - 1]");
    return static_cast<int>(*v);
}

double to_real(py::handle value, const char *name) {
    const double v = PyFloat_AsDouble(value.ptr());
    if (v == -1.0 && PyErr_Occurred()) {
        const bool too_large = PyErr_ExceptionMatches(PyExc_OverflowError) != 0;
        PyErr_Clear();
        if (!too_large)
            throw py::type_error(std::string(name) + " must be a real number, not " + type_name(value));
        const std::string message = std::string(name) +
                                    " must fit a double (at most about 1.8e308 in magnitude), got " +
                                    shown(value);
        PyErr_SetString(PyExc_OverflowError, message.c_str());
        throw py::error_already_set();
    }
    return v;
}

uint32_t to_label(py::handle value) {
    const std::optional<long long> v = within(as_index(value, "label"), 0, SAMPLING_INPUT_LABELS - 1);
    if (!v)
        throw py::value_error("input: label must be in [0, 4095], got " + shown(value) +
                              " (SAMPLING_ERROR_LABEL)");
    return static_cast<uint32_t>(*v);
}

py::array_t<double, py::array::c_style> to_doubles(py::handle value, const char *name) {
    py::object a = numpy().attr("asarray")(real_array(value, name), "dtype"_a = "float64", "order"_a = "C");
    return a.cast<py::array_t<double, py::array::c_style>>();
}

py::array_t<double, py::array::c_style> copy_of_doubles(py::handle value, const char *name) {
    py::object a = numpy().attr("array")(real_array(value, name), "dtype"_a = "float64", "order"_a = "C",
                                         "copy"_a = true);
    return a.cast<py::array_t<double, py::array::c_style>>();
}

py::array_t<bool, py::array::c_style> to_mask(py::handle value, size_t n, const char *name) {
    py::array a = numpy().attr("asarray")(value);
    if (a.dtype().kind() != 'b')
        throw py::type_error(std::string(name) + " must be a boolean array, not " +
                             std::string(py::str(a.dtype())));
    if (static_cast<size_t>(a.size()) != n)
        throw py::value_error(std::string(name) + " must have " + std::to_string(n) + " elements, not " +
                              std::to_string(a.size()));
    return numpy().attr("asarray")(a, "order"_a = "C").cast<py::array_t<bool, py::array::c_style>>();
}

void raise_for_status(int status, const char *what) {
    switch (status) {
        case SAMPLING_ERROR_NULL:
        case SAMPLING_ERROR_COUNT:
        case SAMPLING_ERROR_RANGE:
        case SAMPLING_ERROR_BOUNDS:
        case SAMPLING_ERROR_LABEL:
        case SAMPLING_ERROR_RESOURCES: break;
        default: return;  // SAMPLING_OK, and the codes that come with results
    }
    // The library's own name and reason of the code: "what: reason (NAME)".
    const std::string message = std::string(what) + ": " + sampling_status_reason(status) + " (" +
                                sampling_status_name(status) + ")";
    if (status == SAMPLING_ERROR_RESOURCES) {
        PyErr_SetString(PyExc_MemoryError, message.c_str());
        throw py::error_already_set();
    }
    throw py::value_error(message);
}

discrete_table to_discrete(py::handle values, py::handle weights) {
    discrete_table t{to_doubles(values, "values"), to_doubles(weights, "weights"), 0};
    if (t.values.size() != t.weights.size())
        throw py::value_error("discrete: values and weights need the same length, got " +
                              std::to_string(t.values.size()) + " and " + std::to_string(t.weights.size()));
    if (t.values.size() < 1 || t.values.size() > INT_MAX)
        throw py::value_error("discrete: needs 1 to 2147483647 values (SAMPLING_ERROR_COUNT)");
    t.k = static_cast<int>(t.values.size());
    return t;
}

}  // namespace sampling::python
