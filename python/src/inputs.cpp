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
#include <climits>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "bind.h"
#include "convert.h"
#include "pieces.h"
#include "samplers.h"
#include "sampling/model/label_states.h"
#include "sampling/sampling.h"

namespace sampling::python {

namespace {

// One draw from each state of rows [lo, hi) where the mask (if any) holds,
// each state saved first (when `saved` is not null); NaN where the mask
// does not hold, the state left as it was.
template <typename Draw, typename R>
struct draw_rows {
    Draw draw;  // draw(i, state): element i's draw of the sampler, its parameters bound
    uint64_t *states, *saved;
    R *out;
    const bool *mask;

    void operator()(int lo, int hi) const {
        for (int i = lo; i < hi; ++i) {
            if (saved != nullptr) saved[i] = states[i];
            out[i] = mask == nullptr || mask[i] ? draw(static_cast<size_t>(i), &states[i])
                                                : std::numeric_limits<R>::quiet_NaN();
        }
    }
};

// rows(lo, hi) over the rows [begin, end) of a piece, in chunks on up to
// `threads` threads, spread as the model runs spread their simulations.
template <typename Rows>
void rows_in_chunks(size_t begin, size_t end, int threads, const Rows &rows) {
    struct piece {
        const Rows *rows;
        int begin;
    } const p{&rows, static_cast<int>(begin)};
    sampling::detail::for_each_chunk(
        static_cast<int>(end - begin), threads,
        [](const void *c, int lo, int hi) {
            const piece &q = *static_cast<const piece *>(c);
            (*q.rows)(q.begin + lo, q.begin + hi);
        },
        &p);
}

}  // namespace

// The states from before a draw, kept until it is done so that an
// interrupted draw can put them back.  One array serves every Inputs of the
// process: lent to one draw at a time (under the GIL), grown to the largest
// draw, and freed with the last Inputs.  A fresh array for each draw would
// cost a page fault every 512 states, as much as the cheapest draws.
struct state_backup {
    std::unique_ptr<uint64_t[]> words;
    size_t size = 0;
    bool lent = false;
};

namespace {

// The backup every Inputs shares, made with the first that lives.
std::shared_ptr<state_backup> shared_backup() {
    static std::weak_ptr<state_backup> current;
    std::shared_ptr<state_backup> b = current.lock();
    if (b == nullptr) current = b = std::make_shared<state_backup>();
    return b;
}

// n words of backup for one draw: the shared array, or while a draw on
// another Python thread has it, an array of the draw's own.
class backup_lease {
   public:
    backup_lease(state_backup &shared, size_t n) : shared_(shared.lent ? nullptr : &shared) {
        if (shared_ == nullptr) {
            own_.reset(new uint64_t[n]);
            return;
        }
        if (shared.size < n) {
            shared.words.reset();  // the old array given back before the larger one is had
            shared.size = 0;
            shared.words.reset(new uint64_t[n]);
            shared.size = n;
        }
        shared.lent = true;
    }
    backup_lease(const backup_lease &) = delete;
    backup_lease &operator=(const backup_lease &) = delete;
    ~backup_lease() {
        if (shared_ != nullptr) shared_->lent = false;
    }

    uint64_t *words() const { return shared_ != nullptr ? shared_->words.get() : own_.get(); }

   private:
    state_backup *shared_;
    std::unique_ptr<uint64_t[]> own_;
};

// piece(lo, hi, backup) over the rows of `in` in pieces (in_pieces, the
// first of `first` rows), each piece saving the states of its rows in
// backup[lo, hi) before it moves them on, when backup is not null (there
// is more than one piece).  When a piece throws, or an interrupt comes
// between two, the states the pieces before it moved on are put back:
// every state is then as it was before the call.
template <typename Piece>
void undoable_pieces(input_states &in, size_t first, const Piece &piece) {
    std::optional<backup_lease> saved;
    if (in.n > first) saved.emplace(*in.backup, in.n);
    uint64_t *const backup = saved ? saved->words() : nullptr;
    size_t done = 0;
    try {
        in_pieces(
            in.n,
            [&](size_t lo, size_t hi) {
                piece(lo, hi, backup);
                done = hi;
            },
            first);
    } catch (...) {
        if (backup != nullptr) std::copy(backup, backup + done, in.states.get());
        throw;
    }
}

// One draw from every state of `in` where the mask (if any) holds, by
// one(i, state), as a new array; in pieces of rows (undoable_pieces), each
// state saved before its draw.
template <typename R, typename Draw>
py::array_t<R> draw_every_state(input_states &in, const bool *mask, size_t first, const Draw &one) {
    py::array_t<R> out(static_cast<py::ssize_t>(in.n));
    R *const o = out.mutable_data();
    undoable_pieces(in, first, [&](size_t lo, size_t hi, uint64_t *backup) {
        rows_in_chunks(lo, hi, in.threads, draw_rows<Draw, R>{one, in.states.get(), backup, o, mask});
    });
    return out;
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
        refuse(name, "a number or an array of " + std::to_string(n) + " (one a state)",
               "an array of " + std::to_string(a.size()));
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
    if (r.stride < 1 || r.stride > 2) refuse("stride", "1 or 2", shown(stride));
    if (r.offset >= r.stride)
        refuse("offset", "below stride (" + std::to_string(r.stride) + ")", shown(offset));
    // sample_model's range rule, for the first n simulations and, for
    // pairs, the n after them: said of first when it is past the last
    // simulation itself, else of n.
    const int status = sampling::detail::check_label_rows(r.first, r.n, r.stride);
    if (status == SAMPLING_ERROR_RANGE) {
        const uint64_t streams = SAMPLING_MODEL_STREAMS;
        if (r.first > streams) refuse("first", "an int in [0, 2**32]", shown(first), status);
        const std::string most =
            r.stride == 1 ? "at most 2**32 - first = " : "at most (2**32 - first) / 2 = ";
        refuse("n", most + std::to_string((streams - r.first) / r.stride), shown(n), status);
    }
    raise_for_status(status, "Simulations");
    return r;
}

// The planned label of Inputs of `plan`'s run over simulations first ..,
// or null for a plain run, which needs none.
std::unique_ptr<planned_label> plan_label(const run_plan &plan, const rows_of_label &r, uint32_t label,
                                          int threads) {
    if (plan.plain()) return nullptr;
    auto p = std::make_unique<planned_label>();
    sample_run_init(&p->run);
    p->run.seed = r.seed;
    p->run.first = r.first;
    p->run.threads = threads;
    p->run.plan = plan.plan;
    p->run.plan_size = plan.plan_size;
    p->run.correlation = plan.correlation.get();
    p->correlation = plan.correlation;
    p->label = label;
    return p;
}

input_states make_inputs(py::handle seed, py::handle first, py::handle n, py::handle label,
                         const int_argument &threads, py::handle stride, py::handle offset, py::handle plan,
                         py::handle plan_size, py::handle correlation) {
    const rows_of_label r = check_rows(seed, first, n, stride, offset);
    const uint32_t l = to_label(label);
    const int t = to_int(threads, "threads");
    const run_plan p = to_run_plan(plan, plan_size, correlation);
    if (!p.plain() && r.stride != 1)  // only Simulations have plans: sobol's designs are plain runs
        refuse("plan", "'random' without a correlation for a sensitivity design's rows (stride 2)",
               shown(plan));
    const auto rows = static_cast<size_t>(r.n);
    input_states in{std::unique_ptr<uint64_t[]>(new uint64_t[rows]), rows, t, shared_backup(),
                    plan_label(p, r, l, t)};
    uint64_t *const states = in.states.get();
    in_pieces(rows, [&](size_t lo, size_t hi) {
        const sampling::detail::label_rows piece{r.seed, r.first + r.stride * lo,  r.stride, r.offset,
                                                 l,      static_cast<int>(hi - lo)};
        sampling::detail::label_starts(piece, states + lo, t);
    });
    return in;
}

// ---- Draws of a distribution, and the coordinates of a planned run -----------

// What planned_row reads: the distribution, the label, and the arrays of
// the Inputs' draw from their first element.
struct planned_draw {
    const sampling_dist *d;
    uint32_t label;
    uint64_t *states;
    double *out;
    const bool *mask;   // null: every state draws
    const bool *given;  // null: no coordinate handed out yet
};

// The model of a planned draw's run: element i's draw in simulation
// first + i.  The run writes row j at out + j (one outcome a row,
// model_runs.h) and each piece's run starts at its element of `out`, so
// the row's address is the element.  The label's state in the simulation is
// set to the element's first, so that sample_input_dist sees what the
// element's draws did before it (a stream already drawn from keeps its
// place: the coordinate takes no step of it), and the state it leaves is
// the element's.  An element whose coordinate was handed out draws from its
// stream, as a label's later sample_input_dist does.
void planned_row(void *context, sample_simulation *sim, double *row) {
    const planned_draw &p = *static_cast<const planned_draw *>(context);
    const auto i = static_cast<size_t>(row - p.out);
    uint64_t *const state = &p.states[i];
    if (p.mask != nullptr && !p.mask[i]) {
        *row = std::numeric_limits<double>::quiet_NaN();
    } else if (p.given != nullptr && p.given[i]) {
        *row = dist_sample(p.d, state);
    } else {
        uint64_t *const in_run = sample_input(sim, p.label);
        *in_run = *state;
        *row = sample_input_dist(sim, p.label, p.d);
        *state = *in_run;
    }
}

struct run_failed {};  // a planned draw's run returned an error: nothing of its piece was run

// One value of d from every element of a planned Inputs where the mask (if
// any) holds, as sample_input_dist gives it in the run's simulations: the
// elements' coordinates on their first draw, their streams after.  Each
// piece of rows is one sample_run_model of the run (undoable_pieces, the
// cost of a row not known).  The elements drawn are marked given once every
// piece is done.
py::array_t<double> planned_dist(input_states &in, const distribution &dist, const bool *mask) {
    planned_label &p = *in.planned;
    if (mask != nullptr && p.given == nullptr) p.given.reset(new bool[in.n]());  // before anything moves
    py::array_t<double> out(static_cast<py::ssize_t>(in.n));
    const planned_draw draw{&dist.d, p.label, in.states.get(), out.mutable_data(), mask, p.given.get()};
    int status = SAMPLING_OK;
    try {
        undoable_pieces(in, piece_sizes::unknown_first, [&](size_t lo, size_t hi, uint64_t *backup) {
            if (backup != nullptr) std::copy(draw.states + lo, draw.states + hi, backup + lo);
            sample_run run = p.run;
            run.rows_model = planned_row;
            run.context = const_cast<planned_draw *>(&draw);
            run.first += lo;
            status = sample_run_model(&run, draw.out + lo, static_cast<int>(hi - lo));
            if (status != SAMPLING_OK) throw run_failed{};
        });
    } catch (const run_failed &) {
        raise_for_status(status, "Inputs.dist");
    }
    if (mask == nullptr) {
        p.every_given = true;
        p.given.reset();
    } else {
        for (size_t i = 0; i < in.n; ++i) p.given[i] = p.given[i] || mask[i];
    }
    return out;
}

// Inputs.dist(d, where=None).
py::array_t<double> dist_of_every_state(input_states &in, const distribution &dist, const py::object &where) {
    py::array_t<bool, py::array::c_style> mask;
    if (!where.is_none()) mask = to_mask(where, in.n, "where");
    const bool *const m = where.is_none() ? nullptr : mask.data();
    if (in.planned != nullptr && !in.planned->every_given) return planned_dist(in, dist, m);
    const sampling_dist *const d = &dist.d;
    return draw_every_state<double>(in, m, first_piece(dist.ns, in.threads),
                                    [d](size_t, uint64_t *state) { return dist_sample(d, state); });
}

template <size_t>
using parameter_in = py::handle;  // one a parameter

template <typename Line, size_t... I>
void bind_sampler(py::class_<input_states> &cls, const Line &l, std::index_sequence<I...>) {
    using Draw = std::remove_pointer_t<decltype(l.draw)>;
    using R = typename draw_signature<Draw>::result;
    static_assert((std::is_same_v<param_t<Draw, I>, double> && ...), "Inputs draws take double parameters");
    const auto draw = l.draw;
    const double ns = l.ns;
    const auto names = l.params;
    cls.def(
        l.name,
        [draw, ns, names](input_states &in, parameter_in<I>... p_in, const py::object &where) {
            (void)names;  // unused by samplers without parameters
            const std::array<parameter, sizeof...(I)> p = {to_parameter(p_in, in.n, names[I])...};
            py::array_t<bool, py::array::c_style> mask;
            if (!where.is_none()) mask = to_mask(where, in.n, "where");
            const parameter *const ps = p.data();
            return draw_every_state<R>(
                in, where.is_none() ? nullptr : mask.data(), first_piece(ns, in.threads),
                [=]([[maybe_unused]] size_t i, uint64_t *state) { return draw(ps[I].at(i)..., state); });
        },
        py::arg(l.params[I])..., py::kw_only(), py::arg("where") = py::none(), l.doc);
}

}  // namespace

void bind_inputs(py::module_ &m) {
    py::class_<input_states> cls(m, "Inputs",
                                 R"(The states of one label in n simulations (Simulations.input gives one).

Each sampler method draws once from every state, in parallel, and returns
the n draws as a float64 array: element i is what the C sampler draws from
simulation i's state of the label, and the state moves on as in C, so the
next call continues each stream (as sample_input does in a C model).  With
where=mask (a boolean array of n) only the states where the mask is true
draw; the other elements are NaN and their states stay as they were.  Each
parameter is a number, or an array of n: one for each state.  A long draw
stops at Ctrl-C (KeyboardInterrupt) and leaves every state as it was.)");
    cls.def_property_readonly(
        "states",
        [](const input_states &in) {
            py::array_t<uint64_t> a(static_cast<py::ssize_t>(in.n));
            std::copy(in.states.get(), in.states.get() + in.n, a.mutable_data());
            return a;
        },
        "A copy of the n states, as uint64.");
    cls.def("__len__", [](const input_states &in) { return in.n; });
    for_each_sampler([&cls](const auto &l) {
        bind_sampler(cls, l, std::make_index_sequence<std::tuple_size_v<decltype(l.params)>>());
    });
    cls.def(
        "discrete",
        [](input_states &in, py::handle values_in, py::handle weights_in, const py::object &where) {
            const discrete_table t = to_discrete(values_in, weights_in);
            py::array_t<bool, py::array::c_style> mask;
            if (!where.is_none()) mask = to_mask(where, in.n, "where");
            const double *const v = t.values.data(), *const w = t.weights.data();
            const int k = t.k;
            // A discrete draw scans the weights: its cost grows with them.
            return draw_every_state<double>(
                in, where.is_none() ? nullptr : mask.data(), piece_sizes::unknown_first,
                [=](size_t, uint64_t *state) { return sample_discrete(v, w, k, state); });
        },
        py::arg("values"), py::arg("weights"), py::kw_only(), py::arg("where") = py::none(), discrete_doc);
    cls.def("dist", &dist_of_every_state, py::arg("d"), py::kw_only(), py::arg("where") = py::none(),
            R"(A value of d (a sampling.dist distribution) for every state, as sample_input_dist
gives it in C.  In a plain run (the random plan, no correlation) d's draw
(dist_sample) from each state, its stream moved on as the family's draw
moves it.  Under the Latin or the Sobol' plan, or for a label of the run's
correlation, the label's first dist in a simulation is d's quantile at the
label's coordinate (its plan's, or the correlation's), and later draws
continue the label's stream: after a Latin or a random plan's coordinate
the state has moved one step (unless the label was drawn from before), and
the Sobol' plan takes no step.  where=mask as the samplers take it: only
the elements where it holds draw (and take their coordinate).)");
    m.def(
        "check_rows",
        [](py::handle seed, py::handle first, py::handle n, py::handle stride, const int_argument &threads) {
            check_rows(seed, first, n, stride, py::int_(0));
            to_int(threads, "threads");
        },
        py::arg("seed"), py::arg("first"), py::arg("n"), py::arg("stride") = 1, py::arg("threads") = 0,
        "Raises what input_states would for these rows and threads, computing nothing.");
    m.def(
        "check_design",
        [](py::handle seed, const int_argument &factors, py::handle n, const int_argument &threads) {
            // sample_sobol's counts (SAMPLING_ERROR_COUNT), then its design's rows.
            to_count_in(factors, "factors", 1, SAMPLING_INPUT_LABELS, SAMPLING_ERROR_COUNT);
            to_count_in(n, "n", 2, INT_MAX, SAMPLING_ERROR_COUNT);
            check_rows(seed, py::int_(0), n, py::int_(2), py::int_(0));
            to_int(threads, "threads");
        },
        py::arg("seed"), py::arg("factors"), py::arg("n"), py::arg("threads") = 0,
        "Raises what sobol would for these arguments before it runs its model.");
    m.def("input_states", &make_inputs, py::arg("seed"), py::arg("first"), py::arg("n"), py::arg("label"),
          py::arg("threads") = 0, py::arg("stride") = 1, py::arg("offset") = 0, py::arg("plan") = "random",
          py::arg("plan_size") = py::none(), py::arg("correlation") = py::none(),
          R"(Inputs of label `label` for rows 0 .. n - 1: row j reads simulation
first + stride * j + offset, in a run of the plan and correlation given
(those of Simulations; sobol's designs are plain runs).  Used by
Simulations and sobol's designs.)");
}

}  // namespace sampling::python
