// correlation.cpp - the plans and correlations of sampling's runs:
// sampling.Correlation (a sample_correlation), the plan arguments of
// Simulations and until, the repairs of a matrix (nearest_correlation,
// nearest_rank_correlation) and rank_reorder of columns already drawn.
//
// Matrices come in as any array-like of real numbers of shape (k, k),
// row-major as the C calls read them; rank_reorder's columns as (n, k),
// each column a variable, laid out column by column for the C call
// (column j at j * n: NumPy's Fortran order).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bind.h"
#include "convert.h"
#include "sampling/sampling.h"

namespace sampling::python {

namespace {

using namespace pybind11::literals;
using doubles = py::array_t<double, py::array::c_style>;

// The plans' names, in the order of their codes: sampling.PLANS.
constexpr std::array<const char *, 3> plan_names = {"random", "latin", "sobol"};
static_assert(SAMPLING_PLAN_RANDOM == 0 && SAMPLING_PLAN_LATIN == 1 && SAMPLING_PLAN_SOBOL == 2,
              "plan_names in the order of the plans' codes");

// "'random', 'latin' or 'sobol'".
std::string plan_choices() {
    std::string text;
    for (size_t i = 0; i < plan_names.size(); ++i)
        text += std::string(i == 0                       ? ""
                            : i + 1 == plan_names.size() ? " or "
                                                         : ", ") +
                "'" + plan_names[i] + "'";
    return text;
}

int to_plan(py::handle plan) {
    if (!py::isinstance<py::str>(plan)) refuse_kind("plan", "a str", plan);
    const std::string name = py::str(plan);
    for (size_t i = 0; i < plan_names.size(); ++i)
        if (name == plan_names[i]) return static_cast<int>(i);
    refuse("plan", plan_choices(), shown(plan));
}

// sampling.Correlation: the C value, and the labels and matrix it was made
// of as read-only arrays.
struct correlation_object {
    shared_correlation c;
    py::array_t<uint32_t> labels;
    doubles matrix;
};

// A read-only array the object keeps.
template <typename Array>
Array kept(Array a) {
    a.attr("setflags")("write"_a = false);
    return a;
}

std::string shape_of(const py::array &a) {
    return "an array of shape " + std::string(py::str(a.attr("shape")));
}

// A square matrix of at least 1 x 1 as a C-contiguous float64 array (k x k
// for a k above 0); ValueError for another shape, naming the argument and
// `what` its rows and columns are.
doubles square_matrix(py::handle value, const char *name, py::ssize_t k = 0, const std::string &what = "") {
    const doubles m = to_doubles(value, name);
    const bool square = m.ndim() == 2 && m.shape(0) == m.shape(1) && m.shape(0) >= 1 && m.shape(0) <= INT_MAX;
    if (!square || (k > 0 && m.shape(0) != k)) {
        const std::string size = k > 0 ? std::to_string(k) : "k";
        refuse(name, "a " + size + " x " + size + " matrix" + (k > 0 ? " (" + what + ")" : ", k >= 1"),
               shape_of(m));
    }
    return m;
}

// The refusals of a rank correlation matrix that the library checks:
// SAMPLING_ERROR_RANGE (its form) and SAMPLING_ERROR_NOT_POSITIVE_DEFINITE;
// the other codes as raise_for_status gives them.
void check_rank_matrix(int status, const char *name, py::handle matrix, const char *what) {
    if (status == SAMPLING_ERROR_RANGE)
        refuse(name, "a rank correlation matrix: symmetric, 1 on the diagonal, every entry in [-1, 1]",
               shown_array(matrix), status);
    if (status == SAMPLING_ERROR_NOT_POSITIVE_DEFINITE)
        refuse(name,
               "a rank correlation whose normal scores' correlation is positive definite "
               "(sampling.nearest_rank_correlation gives the nearest that is)",
               shown_array(matrix), status);
    raise_for_status(status, what);
}

// The labels of a correlation: 1 to SAMPLING_INPUT_LABELS distinct labels.
std::vector<uint32_t> to_labels(py::handle value) {
    const py::array a = py::module_::import("numpy").attr("asarray")(value);
    const std::string domain =
        "a sequence of 1 to " + std::to_string(SAMPLING_INPUT_LABELS) + " distinct labels";
    if (a.ndim() != 1) refuse("labels", domain, shape_of(a));
    if (a.size() < 1) refuse("labels", domain, shown(value), SAMPLING_ERROR_COUNT);
    std::vector<uint32_t> labels;
    std::bitset<SAMPLING_INPUT_LABELS> seen;
    for (py::ssize_t i = 0; i < a.size(); ++i) {
        const std::string name = "labels[" + std::to_string(i) + "]";
        const uint32_t label = to_label(a[py::int_(i)], name.c_str(), SAMPLING_ERROR_RANGE);
        if (seen[label])
            refuse("labels", domain, shown(value) + " (" + std::to_string(label) + " twice)",
                   SAMPLING_ERROR_RANGE);
        seen[label] = true;
        labels.push_back(label);
    }
    return labels;
}

correlation_object make_correlation(py::handle labels_in, py::handle matrix_in) {
    const std::vector<uint32_t> labels = to_labels(labels_in);
    const int k = static_cast<int>(labels.size());
    // A copy of the caller's matrix: the object keeps it.
    const doubles matrix =
        copy_of_doubles(square_matrix(matrix_in, "matrix", k, "a row and a column for each label"), "matrix");
    sample_correlation *made = nullptr;
    const int status = sample_correlation_create(k, labels.data(), matrix.data(), &made);
    check_rank_matrix(status, "matrix", matrix, "correlation");
    py::array_t<uint32_t> kept_labels(static_cast<py::ssize_t>(k));
    std::copy(labels.begin(), labels.end(), kept_labels.mutable_data());
    return {shared_correlation(made, sample_correlation_free), kept(kept_labels), kept(matrix)};
}

// repair(m, k, out) of a k x k matrix into a new array, without the GIL;
// its status in *status.
template <typename Repair>
doubles repaired(const doubles &m, int *status, const Repair &repair) {
    doubles out(std::vector<py::ssize_t>{m.shape(0), m.shape(1)});
    const int k = static_cast<int>(m.shape(0));
    py::gil_scoped_release unlocked;
    *status = repair(m.data(), k, out.mutable_data());
    return out;
}

doubles nearest_correlation(py::handle m_in) {
    const doubles m = square_matrix(m_in, "m");
    int status;
    doubles out = repaired(m, &status, array_nearest_correlation);
    if (status == SAMPLING_ERROR_RANGE)
        refuse("m", "a symmetric matrix of finite numbers", shown_array(m), status);
    raise_for_status(status, "nearest_correlation");
    return out;
}

doubles nearest_rank_correlation(py::handle r_in) {
    const doubles r = square_matrix(r_in, "r");
    int status;
    doubles out = repaired(r, &status, [](const double *in, int k, double *to) {
        return sample_correlation_nearest(k, in, to);
    });
    check_rank_matrix(status, "r", r, "nearest_rank_correlation");
    return out;
}

// The first NaN of the columns as "columns[i, j]", for the refusal of
// SAMPLING_ERROR_NAN.
std::string first_nan(const double *columns, py::ssize_t n, py::ssize_t k) {
    const double *const end = columns + n * k;
    const py::ssize_t at = std::find_if(columns, end, [](double x) { return std::isnan(x); }) - columns;
    return "columns[" + std::to_string(at % n) + ", " + std::to_string(at / n) + "]";
}

py::array rank_reorder(py::handle columns_in, py::handle rank_in, py::handle seed_in,
                       const int_argument &threads_in) {
    const uint64_t seed = to_state(seed_in, "seed");
    const int threads = to_int(threads_in, "threads");
    const py::array given = to_doubles(columns_in, "columns");
    if (given.ndim() != 2 || given.shape(1) < 1 || given.shape(0) > INT_MAX || given.shape(1) > INT_MAX)
        refuse("columns", "an (n, k) array, each of its k >= 1 columns a variable", shape_of(given));
    const auto n = static_cast<int>(given.shape(0)), k = static_cast<int>(given.shape(1));
    const doubles rank =
        square_matrix(rank_in, "rank_correlation", k, "a row and a column for each column of columns");
    // Column j at j * n: a copy in Fortran order.
    auto columns = py::module_::import("numpy")
                       .attr("array")(given, "order"_a = "F", "copy"_a = true)
                       .cast<py::array_t<double, py::array::f_style>>();
    int status;
    {
        py::gil_scoped_release unlocked;
        status = array_rank_reorder(columns.mutable_data(), n, k, rank.data(), seed, threads);
    }
    if (status == SAMPLING_ERROR_NAN)
        refuse(first_nan(columns.data(), n, k), "a number (the columns are ranked)", "nan", status);
    check_rank_matrix(status, "rank_correlation", rank, "rank_reorder");
    return columns;
}

}  // namespace

run_plan to_run_plan(py::handle plan_in, py::handle plan_size, py::handle correlation) {
    run_plan r;
    r.plan = to_plan(plan_in);
    if (r.plan == SAMPLING_PLAN_LATIN) {
        if (plan_size.is_none())
            refuse("plan_size", "an int in [1, 2**31 - 1] with plan 'latin' (its block size)", "None",
                   SAMPLING_ERROR_RANGE);
        r.plan_size = to_count_in(plan_size, "plan_size", 1, INT_MAX, SAMPLING_ERROR_RANGE);
    } else if (!plan_size.is_none()) {
        refuse("plan_size", "None with plan " + shown(plan_in) + " (only 'latin' takes a block size)",
               shown(plan_size));
    }
    if (!correlation.is_none()) {
        if (!py::isinstance<correlation_object>(correlation))
            refuse_kind("correlation", "a sampling.Correlation or None", correlation);
        r.correlation = correlation.cast<const correlation_object &>().c;
    }
    return r;
}

void bind_correlation(py::module_ &m) {
    py::class_<correlation_object> cls(m, "Correlation",
                                       R"(Labels whose inputs move together (sample_correlation): made by
sampling.correlation(labels, matrix), used by Simulations(correlation=...).
.labels (uint32) and .matrix (float64, k x k) are read-only copies of what
it was made of.)");
    cls.def_property_readonly(
        "labels", [](const correlation_object &c) { return c.labels; }, "The labels, in the order given.");
    cls.def_property_readonly(
        "matrix", [](const correlation_object &c) { return c.matrix; },
        "The rank correlations (Spearman), row and column i for labels[i].");
    cls.def("__repr__", [](const correlation_object &c) {
        return "correlation(labels=" + shown_array(c.labels) + ", matrix=" + shown_array(c.matrix) + ")";
    });
    m.def("correlation", &make_correlation, py::arg("labels"), py::arg("matrix"),
          R"(sample_correlation_create: see sampling.correlation.)");
    m.def("nearest_correlation", &nearest_correlation, py::arg("m"),
          "array_nearest_correlation: see sampling.nearest_correlation.");
    m.def("nearest_rank_correlation", &nearest_rank_correlation, py::arg("r"),
          "sample_correlation_nearest: see sampling.nearest_rank_correlation.");
    m.def("rank_reorder", &rank_reorder, py::arg("columns"), py::arg("rank_correlation"), py::arg("seed"),
          py::arg("threads") = 0, "array_rank_reorder: see sampling.rank_reorder.");
    m.def(
        "check_plan",
        [](py::handle plan, py::handle plan_size, py::handle correlation) {
            to_run_plan(plan, plan_size, correlation);
        },
        py::arg("plan"), py::arg("plan_size"), py::arg("correlation"),
        "Raises what Simulations would for these plan arguments.");
    py::list names;
    for (const char *name : plan_names) names.append(name);
    m.attr("PLANS") = py::tuple(names);
}

}  // namespace sampling::python
