// inputs.cpp - sampling.Inputs: the states of one label in n simulations,
// and a draw from every state at once, on the library's own scheduling.
//
// Label l of simulation i starts where sample_input_state(seed, i, l)
// says; the library writes the starts of n rows on its own scheduling
// (sampling/model/label_states.h, the model runs' interface for this
// extension).  A sensitivity design's rows are pairs of simulations
// (A = first + 2j, B = first + 2j + 1), and a label read from B's row
// starts one simulation later: `stride` and `offset` say which simulation
// a row's label reads.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "bind.h"
#include "convert.h"
#include "samplers.h"
#include "sampling/model/label_states.h"
#include "sampling/sampling.h"

namespace sampling::python {

namespace {

// One draw from each state of rows [lo, hi) where the mask (if any) holds;
// NaN where it does not, the state left as it was.
template <typename Draw, typename R>
struct draw_chunks {
    Draw draw;  // draw(i, state): element i's draw of the sampler, its parameters bound
    uint64_t *states;
    R *out;
    const bool *mask;

    void operator()(int lo, int hi) const {
        for (int i = lo; i < hi; ++i)
            out[i] = mask == nullptr || mask[i] ? draw(static_cast<size_t>(i), &states[i])
                                                : std::numeric_limits<R>::quiet_NaN();
    }
};

// The draws over every state, in chunks on up to `threads` threads, spread
// as the model runs spread their simulations.
template <typename Chunks>
void draw_in_chunks(int n, int threads, const Chunks &chunks) {
    sampling::detail::for_each_chunk(
        n, threads, [](const void *c, int lo, int hi) { (*static_cast<const Chunks *>(c))(lo, hi); }, &chunks);
}

// A parameter of an Inputs draw: one number for every state, or an array of
// one a state (a model's inputs may depend on each other: the chance of a
// late delivery on the vendor's record, say).
struct parameter {
    double value;
    const double *each;  // not null: element i's parameter is each[i]
    py::array_t<double, py::array::c_style> held;

    double at(size_t i) const { return each != nullptr ? each[i] : value; }
};

parameter to_parameter(py::handle p, size_t n, const char *name) {
    if (PyFloat_Check(p.ptr()) || PyLong_Check(p.ptr()) || py::isinstance<py::bool_>(p))
        return {to_real(p, name), nullptr, {}};
    py::array_t<double, py::array::c_style> a = to_doubles(p, name);
    if (a.ndim() == 0) return {a.data()[0], nullptr, {}};
    if (static_cast<size_t>(a.size()) != n)
        throw py::value_error(std::string(name) + ": an array of parameters needs one a state (" + std::to_string(n) +
                              "), got " + std::to_string(a.size()));
    const double *each = a.data();
    return {0.0, each, std::move(a)};
}

// The checked arguments of a label's rows.
struct rows_of_label {
    uint64_t seed, first, stride, offset;
    int n;
};

// Refuses what sample_model_inputs would refuse: a count outside
// [0, 2^31 - 1], and rows reading simulations past the seed's last.
rows_of_label check_rows(py::handle seed, py::handle first, py::handle n, py::handle stride,
                         py::handle offset) {
    const rows_of_label r{to_state(seed, "seed"), to_state(first, "first"), to_state(stride, "stride"),
                          to_state(offset, "offset"), to_count(n, "n")};
    if (r.stride < 1 || r.stride > 2 || r.offset >= r.stride)
        throw py::value_error("input_states: stride must be 1 or 2, and offset below it");
    // sample_model's range rule, for the first n simulations and, for
    // pairs, the n after them.
    raise_for_status(sampling::detail::check_label_rows(r.first, r.n, r.stride), "Simulations");
    return r;
}

input_states make_inputs(py::handle seed, py::handle first, py::handle n, py::handle label,
                         const int_argument &threads, py::handle stride, py::handle offset) {
    const rows_of_label r = check_rows(seed, first, n, stride, offset);
    const uint32_t l = to_label(label);
    const int t = to_int(threads, "threads");
    input_states in{std::vector<uint64_t>(static_cast<size_t>(r.n)), t};
    if (r.n > 0) {
        py::gil_scoped_release unlocked;
        sampling::detail::label_starts({r.seed, r.first, r.stride, r.offset, l, r.n}, in.states.data(), t);
    }
    return in;
}

template <size_t>
using parameter_in = py::handle;  // one a parameter

template <typename Line, size_t... I>
void bind_sampler(py::class_<input_states> &cls, const Line &l, std::index_sequence<I...>) {
    using Draw = std::remove_pointer_t<decltype(l.draw)>;
    using R = typename draw_signature<Draw>::result;
    static_assert((std::is_same_v<param_t<Draw, I>, double> && ...), "Inputs draws take double parameters");
    const auto draw = l.draw;
    const auto names = l.params;
    cls.def(
        l.name,
        [draw, names](input_states &in, parameter_in<I>... p_in, const py::object &where) {
            (void)names;  // unused by samplers without parameters
            const auto n = static_cast<int>(in.states.size());
            const std::array<parameter, sizeof...(I)> p = {to_parameter(p_in, in.states.size(), names[I])...};
            py::array_t<bool, py::array::c_style> mask;
            if (!where.is_none()) mask = to_mask(where, in.states.size(), "where");
            py::array_t<R> out(n);
            R *const o = out.mutable_data();
            const bool *const m = where.is_none() ? nullptr : mask.data();
            if (n > 0) {
                py::gil_scoped_release unlocked;
                const parameter *const ps = p.data();
                const auto one = [=]([[maybe_unused]] size_t i, uint64_t *state) { return draw(ps[I].at(i)..., state); };
                draw_in_chunks(n, in.threads, draw_chunks<decltype(one), R>{one, in.states.data(), o, m});
            }
            return out;
        },
        py::arg(l.params[I])..., py::kw_only(), py::arg("where") = py::none(), l.doc);
}

}  // namespace

void bind_inputs(py::module_ &m) {
    py::class_<input_states> cls(m, "Inputs", R"(The states of one label in n simulations (Simulations.input gives one).

Each sampler method draws once from every state, in parallel, and returns
the n draws as a float64 array: element i is what the C sampler draws from
simulation i's state of the label, and the state moves on as in C, so the
next call continues each stream (as sample_input does in a C model).  With
where=mask (a boolean array of n) only the states where the mask is true
draw; the other elements are NaN and their states stay as they were.  Each
parameter is a number, or an array of n: one for each state.)");
    cls.def_property_readonly(
        "states",
        [](const input_states &in) {
            py::array_t<uint64_t> a(static_cast<py::ssize_t>(in.states.size()));
            std::copy(in.states.begin(), in.states.end(), a.mutable_data());
            return a;
        },
        "A copy of the n states, as uint64.");
    cls.def("__len__", [](const input_states &in) { return in.states.size(); });
    for_each_sampler([&cls](const auto &l) {
        bind_sampler(cls, l, std::make_index_sequence<std::tuple_size_v<decltype(l.params)>>());
    });
    cls.def(
        "discrete",
        [](input_states &in, py::handle values_in, py::handle weights_in, const py::object &where) {
            const discrete_table t = to_discrete(values_in, weights_in);
            const auto n = static_cast<int>(in.states.size());
            py::array_t<bool, py::array::c_style> mask;
            if (!where.is_none()) mask = to_mask(where, in.states.size(), "where");
            py::array_t<double> out(n);
            double *const o = out.mutable_data();
            const bool *const picked = where.is_none() ? nullptr : mask.data();
            if (n > 0) {
                py::gil_scoped_release unlocked;
                const double *const v = t.values.data(), *const w = t.weights.data();
                const int k = t.k;
                const auto one = [=](size_t, uint64_t *state) { return sample_discrete(v, w, k, state); };
                draw_in_chunks(n, in.threads, draw_chunks<decltype(one), double>{one, in.states.data(), o, picked});
            }
            return out;
        },
        py::arg("values"), py::arg("weights"), py::kw_only(), py::arg("where") = py::none(),
        discrete_doc);
    m.def(
        "check_rows",
        [](py::handle seed, py::handle first, py::handle n, py::handle stride) {
            check_rows(seed, first, n, stride, py::int_(0));
        },
        py::arg("seed"), py::arg("first"), py::arg("n"), py::arg("stride") = 1,
        "Raises what input_states would for these rows, computing nothing.");
    m.def("input_states", &make_inputs, py::arg("seed"), py::arg("first"), py::arg("n"), py::arg("label"),
          py::arg("threads") = 0, py::arg("stride") = 1, py::arg("offset") = 0,
          R"(Inputs of label `label` for rows 0 .. n - 1: row j reads simulation
first + stride * j + offset.  Used by Simulations and sobol's designs.)");
}

}  // namespace sampling::python
