// summaries.cpp - the library's summaries of arrays: the mean, quantiles,
// the histogram, the intervals, the rank correlation, the normal quantile
// and the Sobol' indices of a design's outcomes.
//
// Arrays come in as any array-like of real numbers (to_doubles: converted
// to contiguous float64 when they are not, flattened).  The C calls that
// reorder their array (quantiles, quantile intervals) get a copy, so the
// caller's array is never changed.  Every call on an array releases the
// GIL.  The results come back as tuples; the package names their fields.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "bind.h"
#include "convert.h"
#include "sampling/sampling.h"

namespace sampling::python {

namespace {

using doubles = py::array_t<double, py::array::c_style>;

double mean(py::handle values) {
    const doubles a = to_doubles(values, "values");
    const int n = length(a, "values");
    py::gil_scoped_release unlocked;
    return array_mean(a.data(), n);
}

// Refuses a probability outside [0, 1] or NaN, each named as NumPy would
// index it, where the C quantiles would give NaN.
void check_probabilities(const doubles &p, py::handle given) {
    const double *const q = p.data();
    for (py::ssize_t i = 0; i < p.size(); ++i) {
        if (probabilities.holds(q[i])) continue;
        if (p.ndim() == 0) refuse("probabilities", "in " + probabilities.text(), shown(given));
        const std::string at = (p.ndim() == 1 ? "[" : ".flat[") + std::to_string(i) + "]";
        refuse("probabilities" + at, "in " + probabilities.text(), shown(py::float_(q[i])));
    }
}

py::object quantiles(py::handle values, py::handle probabilities_in) {
    doubles a = copy_of_doubles(values, "values");
    const doubles p = to_doubles(probabilities_in, "probabilities");
    const int n = length(a, "values", 1), k = length(p, "probabilities");
    check_probabilities(p, probabilities_in);
    doubles out(std::vector<py::ssize_t>(p.shape(), p.shape() + p.ndim()));
    double *const o = out.mutable_data();
    {
        py::gil_scoped_release unlocked;
        array_quantiles(a.mutable_data(), n, p.data(), k, o);
    }
    if (p.ndim() == 0) return py::float_(o[0]);
    return out;
}

// The bins and bounds of a histogram, checked.
struct histogram_bins {
    double low, high;
    int bins;
};

// Refuses what array_histogram refuses of its bins and bounds, before
// anything is had for them.  The bounds are the library's own check, asked
// of an empty histogram of one bin: finite, low < high and a finite span.
histogram_bins to_bins(const real_argument &low_in, const real_argument &high_in,
                       const int_argument &bins_in) {
    const histogram_bins b{to_real(low_in, "low"), to_real(high_in, "high"),
                           to_count_in(bins_in, "bins", 1, INT_MAX, SAMPLING_ERROR_COUNT)};
    uint64_t count = 0;
    if (array_histogram(nullptr, 0, b.low, b.high, 1, &count, nullptr) == SAMPLING_ERROR_BOUNDS)
        refuse("low and high", "finite with low < high and high - low finite",
               "low = " + shown(low_in) + ", high = " + shown(high_in), SAMPLING_ERROR_BOUNDS);
    return b;
}

py::tuple histogram(py::handle values, const real_argument &low_in, const real_argument &high_in,
                    const int_argument &bins_in) {
    const doubles a = to_doubles(values, "values");
    const int n = length(a, "values");
    const auto [low, high, bins] = to_bins(low_in, high_in, bins_in);
    py::array_t<uint64_t> counts(bins);
    uint64_t *const c = counts.mutable_data();
    uint64_t left_out = 0;
    int status;
    {
        py::gil_scoped_release unlocked;
        status = array_histogram(a.data(), n, low, high, bins, c, &left_out);
    }
    raise_for_status(status, "histogram");
    return py::make_tuple(counts, left_out);
}

// bins + 1 edges: 16 GB for bins = 2^31 - 1, a MemoryError when they cannot
// be had.  The loop ends on i == bins, not on i <= bins failing, which no
// int does when bins is INT_MAX.
doubles histogram_edges(const real_argument &low_in, const real_argument &high_in,
                        const int_argument &bins_in) {
    const auto [low, high, bins] = to_bins(low_in, high_in, bins_in);
    doubles edges(static_cast<py::ssize_t>(bins) + 1);
    double *const e = edges.mutable_data();
    {
        py::gil_scoped_release unlocked;
        for (int i = 0;; ++i) {
            e[i] = array_histogram_edge(low, high, bins, i);
            if (i == bins) break;
        }
    }
    return edges;
}

py::tuple mean_interval(py::handle values, const real_argument &confidence_in) {
    const doubles a = to_doubles(values, "values");
    const int n = length(a, "values", 1, SAMPLING_ERROR_COUNT);
    const double confidence = to_real_in(confidence_in, "confidence", confidences, SAMPLING_ERROR_RANGE);
    double low = 0.0, high = 0.0;
    int status;
    {
        py::gil_scoped_release unlocked;
        status = array_mean_interval(a.data(), n, confidence, &low, &high);
    }
    raise_for_status(status, "mean_interval");
    return py::make_tuple(low, high);
}

py::tuple quantile_interval(py::handle values, const real_argument &p_in,
                            const real_argument &confidence_in) {
    doubles a = copy_of_doubles(values, "values");
    const int n = length(a, "values", 1, SAMPLING_ERROR_COUNT);
    const double p = to_real_in(p_in, "p", probabilities, SAMPLING_ERROR_RANGE);
    const double confidence = to_real_in(confidence_in, "confidence", confidences, SAMPLING_ERROR_RANGE);
    double low = 0.0, high = 0.0, coverage = 0.0;
    int status;
    {
        py::gil_scoped_release unlocked;
        status = array_quantile_interval(a.mutable_data(), n, p, confidence, &low, &high, &coverage);
    }
    raise_for_status(status, "quantile_interval");
    return py::make_tuple(low, high, coverage);
}

double rank_correlation(py::handle x, py::handle y) {
    const doubles a = to_doubles(x, "x"), b = to_doubles(y, "y");
    const int n = length(a, "x");
    same_length(a, "x", b, "y");
    py::gil_scoped_release unlocked;
    return array_rank_correlation(a.data(), b.data(), n);
}

py::object normal_quantiles(py::handle probabilities) {
    const doubles p = to_doubles(probabilities, "p");
    doubles out(std::vector<py::ssize_t>(p.shape(), p.shape() + p.ndim()));
    const double *const in = p.data();
    double *const o = out.mutable_data();
    const py::ssize_t k = p.size();
    {
        py::gil_scoped_release unlocked;
        for (py::ssize_t i = 0; i < k; ++i) o[i] = normal_quantile(in[i]);
    }
    if (p.ndim() == 0) return py::float_(o[0]);
    return out;
}

std::string shape_of(const py::array &a) { return py::repr(a.attr("shape")); }

// The outcomes a model returned for one run of a Sobol' design of n rows,
// as float64.
doubles design_outcomes(py::handle outcomes, const int_argument &n_in) {
    const doubles a = to_doubles(outcomes, "the model's outcomes");
    const int n = to_count(n_in, "n");
    if (a.ndim() != 1 || a.shape(0) != n)
        refuse("the model's outcomes", "an array of shape (" + std::to_string(n) + ",)",
               "an array of shape " + shape_of(a));
    return a;
}

// rows: n rows of factors + 2 outcomes, f(A), f(B), f(AB_0), ...; returns
// the (factors, 6) array of sample_sensitivity's fields in their order.
doubles sobol_indices(py::handle rows, const int_argument &factors_in, const int_argument &threads_in) {
    const doubles a = to_doubles(rows, "rows");
    const int factors = to_count_in(factors_in, "factors", 1, SAMPLING_INPUT_LABELS, SAMPLING_ERROR_COUNT);
    const int threads = to_int(threads_in, "threads");
    if (a.ndim() != 2 || a.shape(1) != static_cast<py::ssize_t>(factors) + 2)
        refuse("rows", "a 2-d array of factors + 2 = " + std::to_string(factors + 2) + " columns",
               "an array of shape " + shape_of(a));
    const int n = to_count_in(py::int_(a.shape(0)), "the rows' count", 2, INT_MAX, SAMPLING_ERROR_COUNT);
    std::vector<sample_sensitivity> s(static_cast<size_t>(factors));
    int status;
    {
        py::gil_scoped_release unlocked;
        status = array_sobol(a.data(), n, factors, threads, s.data());
    }
    raise_for_status(status, "sobol");
    doubles out({static_cast<py::ssize_t>(factors), py::ssize_t{6}});
    auto o = out.mutable_unchecked<2>();
    for (int i = 0; i < factors; ++i) {
        const sample_sensitivity &e = s[static_cast<size_t>(i)];
        const double fields[6] = {e.first, e.first_low, e.first_high, e.total, e.total_low, e.total_high};
        for (int f = 0; f < 6; ++f) o(i, f) = fields[f];
    }
    return out;
}

}  // namespace

void bind_summaries(py::module_ &m) {
    m.def("mean", &mean, py::arg("values"), "array_mean: one accumulator in index order.");
    m.def("quantiles", &quantiles, py::arg("values"), py::arg("probabilities"), "array_quantiles on a copy.");
    m.def("histogram", &histogram, py::arg("values"), py::arg("low"), py::arg("high"), py::arg("bins"),
          "array_histogram: (counts, left_out).");
    m.def("histogram_edges", &histogram_edges, py::arg("low"), py::arg("high"), py::arg("bins"),
          "array_histogram_edge for i = 0 .. bins.");
    m.def("mean_interval", &mean_interval, py::arg("values"), py::arg("confidence"),
          "array_mean_interval: (low, high).");
    m.def("quantile_interval", &quantile_interval, py::arg("values"), py::arg("p"), py::arg("confidence"),
          "array_quantile_interval on a copy: (low, high, coverage).");
    m.def("rank_correlation", &rank_correlation, py::arg("x"), py::arg("y"), "array_rank_correlation.");
    m.def("normal_quantile", &normal_quantiles, py::arg("p"), "normal_quantile, element by element.");
    m.def("design_outcomes", &design_outcomes, py::arg("outcomes"), py::arg("n"),
          "A model's outcomes for one run of a Sobol' design, as float64; ValueError unless n of them.");
    m.def("sobol_indices", &sobol_indices, py::arg("rows"), py::arg("factors"), py::arg("threads") = 0,
          "array_sobol: a (factors, 6) array of first, first_low, first_high, total, total_low, total_high.");
}

}  // namespace sampling::python
