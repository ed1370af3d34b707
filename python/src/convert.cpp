// convert.cpp - checks and conversions of Python arguments, their refusals'
// messages, and the library's status codes as exceptions.
#include "convert.h"

#include <climits>
#include <cstdio>
#include <optional>
#include <string>

#include "sampling/sampling.h"

namespace sampling::python {

using namespace pybind11::literals;

namespace {

std::string type_name(py::handle value) {
    return std::string(py::str(py::type::handle_of(value).attr("__name__")));
}

// operator.index(value): ints and NumPy integers, TypeError for the rest
// (floats included, so that 1e6 is not silently truncated).
py::int_ as_index(py::handle value, const char *name) {
    PyObject *index = PyNumber_Index(value.ptr());
    if (index == nullptr) {
        // PyNumber_Index leaves a Python error pending when it fails; it is cleared because
        // refuse_kind throws its own TypeError in its place.
        PyErr_Clear();
        refuse_kind(name, "an int", value);
    }
    return py::reinterpret_steal<py::int_>(index);
}

// An int the way pybind11 converts an int argument: a float refused,
// operator.index where it works, int() for any other number.
py::int_ as_int(py::handle value, const char *name) {
    // Floats are turned away first because the int() fallback below would cut 2.7 to 2.
    if (!PyFloat_Check(value.ptr())) {
        PyObject *i = PyNumber_Index(value.ptr());
        if (i == nullptr) {
            PyErr_Clear();
            if (PyNumber_Check(value.ptr())) i = PyNumber_Long(value.ptr());
        }
        if (i != nullptr) return py::reinterpret_steal<py::int_>(i);
        PyErr_Clear();
    }
    refuse_kind(name, "an int", value);
}

// A bound of an int range as Python would write it.
std::string bound_text(long long bound) {
    if (bound == INT_MAX) return "2**31 - 1";
    if (bound == INT_MIN) return "-2**31";
    return std::to_string(bound);
}

// i as an int in [low, high]; ValueError naming value outside it.
int int_within(const py::int_ &i, py::handle value, const char *name, int low, int high, int status = 0) {
    int overflow = 0;
    // An int too big for long long comes back as -1 with overflow set and no Python error. Since
    // -1 can lie inside the range, as it does for to_int, overflow is tested on its own.
    const long long v = PyLong_AsLongLongAndOverflow(i.ptr(), &overflow);
    if (overflow != 0 || v < low || v > high)
        refuse(name, "an int in [" + bound_text(low) + ", " + bound_text(high) + "]", shown(value), status);
    return static_cast<int>(v);
}

// An end of a real interval, as short as it prints exactly: "0", "1".
std::string number_text(double x) {
    char text[32];
    // Seventeen digits read back as the same double, but 0.1 prints as 0.10000000000000001; ends
    // such as 0 and 1 stay short.
    std::snprintf(text, sizeof text, "%.17g", x);
    return text;
}

std::string dtype_of(const py::array &a) { return "an array of dtype " + std::string(py::str(a.dtype())); }

py::module_ numpy() { return py::module_::import("numpy"); }

// The array behind value, refused unless it holds real numbers.
py::array real_array(py::handle value, const char *name) {
    py::array a = numpy().attr("asarray")(value);
    // Bool, signed, unsigned and floating kinds pass. Complex numbers and strings do not, nor does
    // the object array NumPy makes of ints too big for its integer types.
    const char kind = a.dtype().kind();
    if (kind != 'b' && kind != 'i' && kind != 'u' && kind != 'f')
        throw py::type_error(must_be(name, "an array of real numbers", dtype_of(a)));
    return a;
}

std::string elements(py::ssize_t n) { return std::to_string(n) + (n == 1 ? " element" : " elements"); }

}  // namespace

// For n, an int in [0, 5] and 7 this reads: n must be an int in [0, 5], got 7. A status other than
// SAMPLING_OK adds its name in parentheses.
std::string must_be(const std::string &name, const std::string &domain, const std::string &got, int status) {
    std::string message = name + " must be " + domain + ", got " + got;
    if (status != SAMPLING_OK) message += std::string(" (") + sampling_status_name(status) + ")";
    return message;
}

// Does not return: int_within and others go straight on to use the value after calling it, and
// rely on this throw.
void refuse(const std::string &name, const std::string &domain, const std::string &got, int status) {
    throw py::value_error(must_be(name, domain, got, status));
}

void refuse_kind(const std::string &name, const std::string &kind, py::handle value) {
    throw py::type_error(must_be(name, kind + ", not " + type_name(value), shown(value)));
}

std::string shown(py::handle value) {
    const std::string r = py::repr(value);
    // Only ints are shortened: 2**200 has 61 digits, so it is shown as an int of 201 bits. A long
    // repr of another type is returned whole.
    if (r.size() <= 40 || !PyLong_Check(value.ptr())) return r;
    return "an int of " + std::string(py::str(value.attr("bit_length")())) + " bits";
}

std::string shown_array(py::handle value) {
    if (!py::isinstance<py::array>(value)) return py::repr(value);
    // Past 8 elements NumPy shows three at each end, so 0 to 9 becomes [0, 1, 2, ..., 7, 8, 9].
    // The huge line width keeps it from wrapping a long row.
    const std::string text = py::str(numpy().attr("array2string")(
        value, "separator"_a = ", ", "threshold"_a = 8, "edgeitems"_a = 3, "max_line_width"_a = INT_MAX));
    std::string line;  // each line break and the indent after it as one space
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') {
            line += text[i];
            continue;
        }
        line += ' ';
        while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
    }
    return line;
}

uint64_t to_state(py::handle value, const char *name) {
    const py::int_ i = as_index(value, name);
    const unsigned long long v = PyLong_AsUnsignedLongLong(i.ptr());
    // The error return equals 2**64 - 1, which is also a valid state, so only a pending Python
    // error tells them apart. Negative and oversized ints both raise one.
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
        PyErr_Clear();
        refuse(name, "an int in [0, 2**64 - 1]", shown(value));
    }
    return static_cast<uint64_t>(v);
}

py::int_ from_state(uint64_t state) {
    return py::reinterpret_steal<py::int_>(PyLong_FromUnsignedLongLong(state));
}

int to_count(py::handle value, const char *name) {
    return int_within(as_index(value, name), value, name, 0, INT_MAX);
}

// Accepts more types than to_count: as_int falls back on int(), so a Decimal passes here and is
// refused there.
int to_count_in(py::handle value, const char *name, int low, int high, int status) {
    return int_within(as_int(value, name), value, name, low, high, status);
}

int to_int(py::handle value, const char *name) {
    return int_within(as_int(value, name), value, name, INT_MIN, INT_MAX);
}

double to_real(py::handle value, const char *name) {
    const double v = PyFloat_AsDouble(value.ptr());
    if (v == -1.0 && PyErr_Occurred()) {
        // The kind of error has to be read before PyErr_Clear. An int such as 10**400 stays an
        // OverflowError with a message naming the argument, while a string becomes a TypeError.
        const bool too_large = PyErr_ExceptionMatches(PyExc_OverflowError) != 0;
        PyErr_Clear();
        if (!too_large) refuse_kind(name, "a real number", value);
        const std::string message =
            must_be(name, "within a double's range (at most about 1.8e308 in magnitude)", shown(value));
        PyErr_SetString(PyExc_OverflowError, message.c_str());
        throw py::error_already_set();
    }
    return v;
}

bool real_interval::holds(double x) const {
    const bool above = low_open ? x > low : x >= low;
    const bool below = high_open ? x < high : x <= high;
    return above && below;  // false for NaN
}

std::string real_interval::text() const {
    return std::string(low_open ? "(" : "[") + number_text(low) + ", " + number_text(high) +
           (high_open ? ")" : "]");
}

double to_real_in(py::handle value, const char *name, const real_interval &domain, int status) {
    const double v = to_real(value, name);
    // NaN passes to_real but is refused here even when both ends are infinite, since holds is
    // false for it.
    if (!domain.holds(v)) refuse(name, "in " + domain.text(), shown(value), status);
    return v;
}

uint32_t to_label(py::handle value, const char *name, int status) {
    return static_cast<uint32_t>(
        int_within(as_index(value, name), value, name, 0, SAMPLING_INPUT_LABELS - 1, status));
}

py::array_t<double, py::array::c_style> to_doubles(py::handle value, const char *name) {
    // asarray copies only when it must: an array already float64 and C-ordered shares its memory
    // with the caller's, so writing to the result could change the caller's data.
    py::object a = numpy().attr("asarray")(real_array(value, name), "dtype"_a = "float64", "order"_a = "C");
    return a.cast<py::array_t<double, py::array::c_style>>();
}

py::array_t<double, py::array::c_style> copy_of_doubles(py::handle value, const char *name) {
    // This copies even when no conversion is needed, so later changes to the caller's array do not
    // reach the result.
    py::object a = numpy().attr("array")(real_array(value, name), "dtype"_a = "float64", "order"_a = "C",
                                         "copy"_a = true);
    return a.cast<py::array_t<double, py::array::c_style>>();
}

int length(const py::array &a, const char *name, int least, int status) {
    // The size counts elements over all dimensions, so a 2 by 3 array has length 6. The upper
    // limit keeps the cast to int exact.
    if (a.size() < least || a.size() > INT_MAX)
        refuse(name, "an array of " + bound_text(least) + " to 2**31 - 1 elements", elements(a.size()),
               status);
    return static_cast<int>(a.size());
}

void same_length(const py::array &first, const char *first_name, const py::array &other,
                 const char *other_name) {
    if (other.size() != first.size())
        refuse(other_name,
               std::string("an array of as many elements as ") + first_name + " (" +
                   std::to_string(first.size()) + ")",
               elements(other.size()));
}

py::array_t<bool, py::array::c_style> to_mask(py::handle value, size_t n, const char *name) {
    py::array a = numpy().attr("asarray")(value);
    const std::string domain =
        "a boolean array of " + elements(static_cast<py::ssize_t>(n)) + " (one a state)";
    // An integer array of 0s and 1s is refused by its dtype, not read as a mask, and a wrong dtype
    // is reported before a wrong count.
    if (a.dtype().kind() != 'b') throw py::type_error(must_be(name, domain, dtype_of(a)));
    if (static_cast<size_t>(a.size()) != n) refuse(name, domain, "an array of " + elements(a.size()));
    return numpy().attr("asarray")(a, "order"_a = "C").cast<py::array_t<bool, py::array::c_style>>();
}

void raise_for_status(int status, const char *what) {
    switch (status) {
        case SAMPLING_ERROR_NULL:
        case SAMPLING_ERROR_COUNT:
        case SAMPLING_ERROR_RANGE:
        case SAMPLING_ERROR_BOUNDS:
        case SAMPLING_ERROR_LABEL:
        case SAMPLING_ERROR_NOT_POSITIVE_DEFINITE:
        case SAMPLING_ERROR_UNSUPPORTED:
        case SAMPLING_ERROR_RESOURCES:
            break;
        default:
            // Unlisted codes return without raising, so a new error code of the library has to be
            // added above to become an exception.
            return;  // SAMPLING_OK, and the codes that come with results
    }
    // The library's own name and reason of the code: "what: reason (NAME)".
    const std::string message =
        std::string(what) + ": " + sampling_status_reason(status) + " (" + sampling_status_name(status) + ")";
    if (status == SAMPLING_ERROR_RESOURCES) {
        PyErr_SetString(PyExc_MemoryError, message.c_str());
        throw py::error_already_set();
    }
    throw py::value_error(message);
}

discrete_table to_discrete(py::handle values, py::handle weights) {
    // k stays 0 until length has found at least one value; once same_length has matched the
    // counts, it holds for the weights too.
    discrete_table t{to_doubles(values, "values"), to_doubles(weights, "weights"), 0};
    t.k = length(t.values, "values", 1);
    same_length(t.values, "values", t.weights, "weights");
    return t;
}

}  // namespace sampling::python
