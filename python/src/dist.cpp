// dist.cpp - sampling.dist: each family of the library as a distribution
// object (sampling/distributions.h), evaluated over NumPy arrays as a frozen
// scipy.stats distribution is, and drawn from with a sampling.State.
//
// The constructors of the families whose parameters are reals are made from
// the families' table (sampling/draws/families.h), as samplers.h makes
// State's methods from it: dist_<name> with the parameters of
// sample_<name>.  The discrete family (arrays) and the metalog (fitted to
// points) are bound by hand.  A discrete value points at its values and
// weights, so the object keeps read-only copies of its own for as long as
// it lives.
//
// An array argument is evaluated by the library's array forms in pieces
// (pieces.h) without the GIL, so that Ctrl-C stops a long call; a float is
// one call of the scalar function.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bind.h"
#include "convert.h"
#include "pieces.h"
#include "samplers.h"
#include "sampling/distributions.h"
#include "sampling/draws/families.h"
#include "sampling/sampling.h"

namespace sampling::python {

namespace {

using namespace pybind11::literals;
using doubles = py::array_t<double, py::array::c_style>;

// The counts' and the discrete family's distributions, whose pdf is a
// probability mass: Python's DiscreteDistribution, with pmf besides.
struct mass_distribution : distribution {};

bool has_mass(int family) {
    return family == SAMPLING_DIST_BERNOULLI || family == SAMPLING_DIST_POISSON ||
           family == SAMPLING_DIST_BINOMIAL || family == SAMPLING_DIST_DISCRETE;
}

// "mean=0.0, sigma=1.0".
std::string shown_parameters(const distribution &dist) {
    std::string text;
    for (const auto &parameter : dist.parameters)
        text +=
            (text.empty() ? "" : ", ") + std::string(parameter.first) + "=" + shown_array(parameter.second);
    return text;
}

// "normal: mean, sigma", what a refusal of the parameters names.
std::string named_parameters(const distribution &dist) {
    std::string text = std::string(dist_family_name(dist.d.family)) + ":";
    for (size_t i = 0; i < dist.parameters.size(); ++i)
        text += (i == 0 ? " " : ", ") + std::string(dist.parameters[i].first);
    return text;
}

// The Python object of a value inside its family's domain (dist_check);
// ValueError naming the family, its parameters and what they were:
// "normal: mean, sigma must be in the family's domain, got mean=0.0,
// sigma=-1.0 (SAMPLING_ERROR_RANGE)".
py::object checked(distribution &&dist) {
    const int status = dist_check(&dist.d);
    if (status != SAMPLING_OK)
        refuse(named_parameters(dist), "in the family's domain", shown_parameters(dist), status);
    if (has_mass(dist.d.family)) return py::cast(mass_distribution{std::move(dist)});
    return py::cast(std::move(dist));
}

std::string constructor_doc(const std::string &name, const char *draws) {
    return "The distribution of State." + name + "'s draws: " + draws +
           "\n\nA Distribution (a DiscreteDistribution, with pmf, for the counts and discrete):\n"
           "cdf, sf, ppf, pdf, mean, var, std and sample.  ValueError for parameters outside\n"
           "the family's domain (dist_check), TypeError for one that is not a real number.";
}

template <size_t>
using parameter_in = real_argument;  // one a parameter

// sampling.dist.<name>(parameters...): dist_<name> of them, checked.
template <typename Make, size_t... I>
void bind_reals(py::module_ &m, const char *name, Make *make, double ns, const char *draws,
                const std::array<const char *, sizeof...(I)> &names, std::index_sequence<I...>) {
    m.def(
        name,
        [make, ns, names](parameter_in<I>... p_in) {
            (void)names;  // unused by families without parameters
            const std::array<double, sizeof...(I)> p = {to_real(p_in, names[I])...};
            return checked(distribution{make(p[I]...), {{names[I], py::float_(p[I])}...}, ns});
        },
        py::arg(names[I])..., constructor_doc(name, draws).c_str());
}

// One constructor for each line of the families' table whose parameters
// are reals.
void bind_real_families(py::module_ &m) {
    const auto bind = [&m](const char *name, auto *make, double ns, const char *draws, auto... names) {
        bind_reals(m, name, make, ns, draws, std::array<const char *, sizeof...(names)>{names...},
                   std::make_index_sequence<sizeof...(names)>());
    };
#define SAMPLING_PYTHON_DIST_reals(name, ns, doc, ...) \
    bind(#name, dist_##name, ns, doc SAMPLING_FAMILY_STRINGS(__VA_ARGS__));
#define SAMPLING_PYTHON_DIST_arrays(name, ns, doc, ...)
#define SAMPLING_PYTHON_DIST(name, takes, fill, ns, doc, ...) \
    SAMPLING_PYTHON_DIST_##takes(name, ns, doc, __VA_ARGS__)
    SAMPLING_FAMILIES(SAMPLING_PYTHON_DIST)
#undef SAMPLING_PYTHON_DIST
#undef SAMPLING_PYTHON_DIST_arrays
#undef SAMPLING_PYTHON_DIST_reals
}

// A read-only copy of an array-like of real numbers, flattened, that the
// object owns: what the caller does to its own array later changes nothing.
doubles owned_copy(py::handle value, const char *name) {
    doubles a = copy_of_doubles(value, name).attr("ravel")().cast<doubles>();
    a.attr("setflags")("write"_a = false);
    return a;
}

py::object discrete(py::handle values_in, py::handle weights_in) {
    const discrete_table t = to_discrete(values_in, weights_in);
    const doubles values = owned_copy(t.values, "values"), weights = owned_copy(t.weights, "weights");
    // Its cost grows with the weights a draw scans: not known (0).
    return checked(distribution{
        dist_discrete(values.data(), weights.data(), t.k), {{"values", values}, {"weights", weights}}, 0.0});
}

// One end of a metalog's bounds: None for unbounded (the infinity
// `unbounded`), else a real number.
double bound(py::handle side, const char *name, double unbounded) {
    return side.is_none() ? unbounded : to_real(side, name);
}

// bounds=None, or a pair (low, high), each a real number or None.
std::array<double, 2> to_bounds(py::handle bounds) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (bounds.is_none()) return {-infinity, infinity};
    if (!PySequence_Check(bounds.ptr()) || PySequence_Size(bounds.ptr()) != 2) {
        PyErr_Clear();
        throw py::type_error(
            must_be("bounds", "None or a pair (low, high), each a real number or None", shown(bounds)));
    }
    const py::sequence pair = py::reinterpret_borrow<py::sequence>(bounds);
    return {bound(pair[0], "bounds[0]", -infinity), bound(pair[1], "bounds[1]", infinity)};
}

// The bounds as repr shows them: None, or (low, high) with None for an
// unbounded side.
py::object shown_bounds(const std::array<double, 2> &b) {
    if (std::isinf(b[0]) && std::isinf(b[1])) return py::none();
    const auto side = [](double x) -> py::object {
        return std::isinf(x) ? py::object(py::none()) : py::float_(x);
    };
    return py::make_tuple(side(b[0]), side(b[1]));
}

py::object metalog(py::handle p_in, py::handle values_in, py::handle bounds_in) {
    const doubles p = owned_copy(p_in, "p"), values = owned_copy(values_in, "values");
    same_length(p, "p", values, "values");
    const std::array<double, 2> b = to_bounds(bounds_in);
    const int k = static_cast<int>(std::min<py::ssize_t>(p.size(), INT_MAX));
    distribution dist{{}, {{"p", p}, {"values", values}, {"bounds", shown_bounds(b)}}, 0.0};
    const int status = dist_metalog(p.data(), values.data(), k, b[0], b[1], &dist.d);
    if (status != SAMPLING_OK)
        refuse("metalog: p, values, bounds", "points a metalog fits",
               std::to_string(k) + (k == 1 ? " point (" : " points (") + shown_parameters(dist) +
                   "): " + dist_metalog_refusal(p.data(), values.data(), k, b[0], b[1]),
               status);
    return checked(std::move(dist));
}

// ---- Evaluation -------------------------------------------------------------

using scalar_op = double (*)(const sampling_dist *, double);
using array_op = void (*)(const sampling_dist *, const double *, double *, int, int);

// A method that evaluates the distribution at each element of its argument.
struct evaluation {
    const char *name, *argument;
    scalar_op scalar;
    array_op array;
    const char *doc;
};

constexpr evaluation evaluations[] = {
    {"cdf", "x", dist_cdf, dist_cdf_fill, "P(X <= x) (dist_cdf)."},
    {"sf", "x", dist_sf, dist_sf_fill, "P(X > x) (dist_sf), computed directly: accurate in the upper tail."},
    {"ppf", "q", dist_quantile, dist_quantile_fill,
     "The quantile (dist_quantile): the smallest x with cdf(x) >= q; q = 0 and 1 give the\n"
     "support's ends (-inf and inf where unbounded), NaN outside [0, 1]."},
    {"quantile", "q", dist_quantile, dist_quantile_fill, "ppf under its other name (dist_quantile)."},
    {"pdf", "x", dist_pdf, dist_pdf_fill,
     "The density at x (dist_pdf); for the counts and discrete the probability mass at x.\n"
     "0 off the support."},
};
constexpr evaluation mass = {"pmf", "x", dist_pdf, dist_pdf_fill,
                             "The probability mass at x (dist_pdf, as pdf), 0 off the support."};

constexpr const char *evaluation_doc =
    "\n\nA float or a 0-d array gives a float; any other array-like of real numbers an array\n"
    "of its shape, evaluated element by element by the library's array form without the GIL\n"
    "on `threads` threads (0: every CPU; the same bits for any count).  NaN gives NaN.\n"
    "Ctrl-C stops a long call (KeyboardInterrupt).";

// The scalar function at x, or the array form at each element of it.
py::object evaluate(const evaluation &e, const sampling_dist &d, const py::object &x,
                    const int_argument &threads_in) {
    const int threads = to_int(threads_in, "threads");
    if (PyFloat_Check(x.ptr()) || PyLong_Check(x.ptr()))
        return py::float_(e.scalar(&d, to_real(x, e.argument)));
    const doubles in = to_doubles(x, e.argument);
    if (in.ndim() == 0) return py::float_(e.scalar(&d, *in.data()));
    doubles out(std::vector<py::ssize_t>(in.shape(), in.shape() + in.ndim()));
    const double *const from = in.data();
    double *const to = out.mutable_data();
    in_pieces(static_cast<size_t>(in.size()), [&](size_t lo, size_t hi) {
        for (size_t at = lo; at < hi;) {  // the array forms count in int
            const int count = static_cast<int>(std::min<size_t>(hi - at, INT_MAX));
            e.array(&d, from + at, to + at, count, threads);
            at += static_cast<size_t>(count);
        }
    });
    return out;
}

template <typename Class>
void bind_evaluation(Class &cls, const evaluation &e) {
    const evaluation *const op = &e;  // a constant of this file, alive as long as the module
    cls.def(
        e.name,
        [op](const distribution &dist, const py::object &x, const int_argument &threads) {
            return evaluate(*op, dist.d, x, threads);
        },
        py::arg(e.argument), py::kw_only(), py::arg("threads") = 0,
        (std::string(e.doc) + evaluation_doc).c_str());
}

// ---- Draws ------------------------------------------------------------------

// One draw (dist_sample) without size, else a new array of `size` draws
// (dist_fill) in pieces, each going on from the state the last left.  The
// pieces draw from a copy of the state: the State moves on only when every
// piece is drawn, so an interrupted call leaves it as it was.
py::object sample(const distribution &dist, generator_state &s, const py::object &size,
                  const int_argument &threads_in) {
    const int threads = to_int(threads_in, "threads");
    if (size.is_none()) return py::float_(dist_sample(&dist.d, &s.state));
    const int n = to_count(size, "size");
    doubles out(n);
    double *const o = out.mutable_data();
    uint64_t state = s.state;
    in_pieces(
        static_cast<size_t>(n),
        [&](size_t lo, size_t hi) { dist_fill(&dist.d, o + lo, static_cast<int>(hi - lo), threads, &state); },
        first_piece(dist.ns, threads));
    s.state = state;
    return out;
}

py::dict parameters(const distribution &dist) {
    py::dict out;
    for (const auto &parameter : dist.parameters) out[parameter.first] = parameter.second;
    return out;
}

std::string repr(const distribution &dist) {
    return std::string(dist_family_name(dist.d.family)) + "(" + shown_parameters(dist) + ")";
}

constexpr const char *distribution_doc =
    R"(A distribution of the C library (sampling_dist): one family and its parameters.

Made by the constructors of sampling.dist (normal(0, 1), discrete(values,
weights), metalog(p, values), ...), never directly.  cdf, sf, ppf (quantile)
and pdf take a float (a float back) or any array-like (an array of its
shape, without the GIL, on `threads` threads: 0, every CPU); mean, var and
std are floats; sample(state, size=None, threads=0) draws from a
sampling.State the bits its method of the same family draws.  Results are
the C functions' bits.)";

constexpr const char *mass_doc = R"(A distribution of counts or of a discrete family (bernoulli, poisson,
binomial, discrete): a Distribution whose pdf is the probability mass, with
pmf its other name.)";

void bind_classes(py::module_ &dm) {
    py::class_<distribution> cls(dm, "Distribution", distribution_doc);
    for (const evaluation &e : evaluations) bind_evaluation(cls, e);
    cls.def(
        "mean", [](const distribution &dist) { return dist_mean(&dist.d); },
        "The mean (dist_mean); inf or NaN where it is not finite (Student's t, dof <= 1: NaN).");
    cls.def(
        "var", [](const distribution &dist) { return dist_variance(&dist.d); },
        "The variance (dist_variance); inf or NaN where it is not finite.");
    cls.def(
        "std", [](const distribution &dist) { return std::sqrt(dist_variance(&dist.d)); },
        "The standard deviation, the square root of var().");
    cls.def("sample", &sample, py::arg("state"), py::arg("size") = py::none(), py::arg("threads") = 0,
            "Draws from `state` (a sampling.State), as its method of the same family does: one float\n"
            "without size (dist_sample), else a new float64 array of `size` draws (dist_fill, on\n"
            "`threads` threads, 0: every CPU, without the GIL), the state left where that many\n"
            "single draws leave it.  The metalog draws its quantile at one unit uniform.  Ctrl-C\n"
            "stops a long draw (KeyboardInterrupt) and leaves the state as it was.");
    cls.def_property_readonly(
        "family", [](const distribution &dist) { return dist_family_name(dist.d.family); },
        "The family's name: \"normal\", ...");
    cls.def_property_readonly("parameters", &parameters,
                              "The constructor's arguments by name (a new dict; its arrays are read-only).");
    cls.def("__repr__", &repr);
    py::class_<mass_distribution, distribution> mass_cls(dm, "DiscreteDistribution", mass_doc);
    bind_evaluation(mass_cls, mass);
}

}  // namespace

void bind_dist(py::module_ &m) {
    py::module_ dm = m.def_submodule("dist", "The C library's distributions (the package sampling.dist).");
    bind_classes(dm);
    bind_real_families(dm);
    dm.def("discrete", &discrete, py::arg("values"), py::arg("weights"),
           constructor_doc("discrete", discrete_doc).c_str());
    dm.def("metalog", &metalog, py::arg("p"), py::arg("values"), py::arg("bounds") = py::none(),
           R"(The metalog through the points (p[i], values[i]) (dist_metalog): 2 to 16 of them,
p inside (0, 1) and values finite, both strictly increasing.  bounds None
for an unbounded metalog, else (low, high), None for a side without a bound;
the values strictly inside them.  Its draws are its quantile at one unit
uniform.  ValueError with the library's reason for points it does not fit
(a quantile function that would decrease somewhere among them).)");
    py::list names;
    for (int family = 0; family < SAMPLING_DIST_FAMILIES; ++family) names.append(dist_family_name(family));
    dm.attr("FAMILIES") = py::tuple(names);  // each a constructor of sampling.dist
}

}  // namespace sampling::python
