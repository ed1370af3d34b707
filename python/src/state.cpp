// state.cpp - sampling.State: a caller-owned generator state with one method
// per sampler of samplers.h, a single draw without size= and the parallel
// fill with it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <type_traits>
#include <utility>

#include "bind.h"
#include "convert.h"
#include "pieces.h"
#include "samplers.h"
#include "sampling/sampling.h"

namespace sampling::python {

namespace {

// n draws into out, leaving *state where they leave it: the fill, or the
// loop it stands for when the sampler has none.
template <typename Draw, typename Fill, typename R, typename... P>
void draw_n(Draw *draw, Fill fill, R *out, int n, int threads, uint64_t *state, P... p) {
    if constexpr (std::is_same_v<Fill, std::nullptr_t>) {
        (void)threads;
        for (int i = 0; i < n; ++i) out[i] = draw(p..., state);
    } else {
        fill(p..., out, n, threads, state);
    }
}

// A new array of n draws, piece(out, count, state) drawing `count` of them
// into out from *state in pieces (in_pieces, the first of `first` draws):
// the State moves on only when every piece is drawn.  The pieces work on a
// copy of the state, so a second Python thread using the same State between
// pieces sees the state before the fill, never one half-advanced, and an
// interrupted fill leaves the State as it was.
template <typename R, typename Piece>
py::array_t<R> filled(generator_state &s, int n, size_t first, const Piece &piece) {
    py::array_t<R> out(n);
    R *const o = out.mutable_data();
    uint64_t state = s.state;
    in_pieces(
        static_cast<size_t>(n),
        [&](size_t lo, size_t hi) { piece(o + lo, static_cast<int>(hi - lo), &state); }, first);
    s.state = state;
    return out;
}

template <size_t>
using parameter_in = real_argument;  // one a parameter

template <typename Line, size_t... I>
void bind_sampler(py::class_<generator_state> &cls, const Line &l, std::index_sequence<I...>) {
    using Draw = std::remove_pointer_t<decltype(l.draw)>;
    using R = typename draw_signature<Draw>::result;
    static_assert((std::is_same_v<param_t<Draw, I>, double> && ...), "State draws take double parameters");
    const auto draw = l.draw;
    const auto fill = l.fill;
    const double ns = l.ns;
    const auto names = l.params;
    cls.def(
        l.name,
        [draw, fill, ns, names](generator_state &s, parameter_in<I>... p_in, const py::object &size,
                                const int_argument &threads_in) -> py::object {
            (void)names;  // unused by samplers without parameters
            const std::array<double, sizeof...(I)> p = {to_real(p_in, names[I])...};
            const int threads = to_int(threads_in, "threads");
            if (size.is_none()) return py::cast(draw(p[I]..., &s.state));
            const size_t first = first_piece(ns, threads);
            return filled<R>(s, to_count(size, "size"), first, [&](R *o, int count, uint64_t *state) {
                draw_n(draw, fill, o, count, threads, state, p[I]...);
            });
        },
        py::arg(l.params[I])..., py::arg("size") = py::none(), py::arg("threads") = 0, l.doc);
}

// 64 bits from the operating system's entropy, for State() without a seed.
uint64_t fresh_seed() {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ static_cast<uint64_t>(device());
}

}  // namespace

void bind_state(py::module_ &m) {
    py::class_<generator_state> cls(m, "State",
                                    R"(A generator state: one 64-bit word that every draw advances.

State(seed) starts at seed, an int in [0, 2**64 - 1] (0 draws as the
library's replacement constant does); State() takes 64 bits of the
operating system's entropy (read .state to replay it).  Each sampler method
draws one float without size=, and with size=n fills a new float64 array
through the library's exact parallel fill on `threads` threads (0: every
CPU), leaving the state where n single draws would.  The same seed and calls
give the C library's bits.  A long fill stops at Ctrl-C (KeyboardInterrupt)
and leaves the state as it was before the call.  One State must not be used
by two threads at once (a fill releases the GIL).)");
    cls.def(py::init([](py::handle seed) {
                return generator_state{seed.is_none() ? fresh_seed() : to_state(seed, "seed")};
            }),
            py::arg("seed") = py::none());
    cls.def_property(
        "state", [](const generator_state &s) { return from_state(s.state); },
        [](generator_state &s, py::handle value) { s.state = to_state(value, "state"); },
        "The state as an int in [0, 2**64 - 1]; setting it checks the range (ValueError).");
    cls.def(
        "jump", [](generator_state &s, py::handle steps) { sample_jump(to_state(steps, "steps"), &s.state); },
        py::arg("steps"),
        "Advances the state by `steps` generator steps (an int in [0, 2**64 - 1]) in O(log steps).");
    cls.def("__repr__", [](const generator_state &s) {
        return "State(" + std::string(py::str(from_state(s.state))) + ")";
    });
    for_each_sampler([&cls](const auto &l) {
        bind_sampler(cls, l, std::make_index_sequence<std::tuple_size_v<decltype(l.params)>>());
    });
    // The sizes in_pieces starts from for draws of unknown cost, for the
    // tests of the draws across the pieces' ends.
    m.attr("FIRST_PIECE") = piece_sizes::unknown_first;
    m.attr("PIECE_GROWTH") = piece_sizes::growth;
    cls.def(
        "discrete",
        [](generator_state &s, py::handle values_in, py::handle weights_in, const py::object &size,
           const int_argument &threads_in) -> py::object {
            const discrete_table t = to_discrete(values_in, weights_in);
            const int threads = to_int(threads_in, "threads");
            if (size.is_none())
                return py::cast(sample_discrete(t.values.data(), t.weights.data(), t.k, &s.state));
            // A discrete draw scans the weights: its cost grows with them.
            const size_t first = piece_sizes::unknown_first;
            return filled<double>(
                s, to_count(size, "size"), first, [&](double *o, int count, uint64_t *state) {
                    sample_fill_discrete(t.values.data(), t.weights.data(), t.k, o, count, threads, state);
                });
        },
        py::arg("values"), py::arg("weights"), py::arg("size") = py::none(), py::arg("threads") = 0,
        discrete_doc);
}

}  // namespace sampling::python
