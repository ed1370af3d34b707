// fills_of_width.h - the lane fills and the gamma candidates for one
// vector width, SAMPLING_LANES doubles.
//
// Internal: included once by each translation unit built for an
// instruction set (path_base.cpp, path_avx2.cpp, path_avx512.cpp), which
// defines SAMPLING_LANES first.  Everything here has internal linkage, so
// the copies compiled for different instruction sets never meet.
#ifndef SAMPLING_LANES_FILLS_OF_WIDTH_H
#define SAMPLING_LANES_FILLS_OF_WIDTH_H

#ifndef SAMPLING_LANES
#error "define SAMPLING_LANES, the number of doubles in a vector, before including the lanes' headers"
#endif

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "sampling/draws/elicited.h"
#include "sampling/draws/gamma.h"
#include "sampling/draws/location_scale.h"
#include "sampling/draws/units.h"
#include "sampling/lanes/paths.h"
#include "sampling/lanes/vector.h"
#include "sampling/lanes/vector_math.h"
#include "sampling/rng/jump.h"

namespace sampling {
namespace core {
namespace {

// One draw from a state that is not zero, for one state (uint64_t) or for
// lanes of them (vu): its units in stream order, then its formula from
// draws/ (a function of the units, for one value or for lanes).
template <class Formula>
struct one_unit_kernel {
    static constexpr uint64_t steps = 1;
    Formula formula;
    template <class U>
    auto operator()(U &s) const {
        return formula(unit_step(s));
    }
};

template <class Formula>
one_unit_kernel(Formula) -> one_unit_kernel<Formula>;

template <class Formula>
struct two_unit_kernel {
    static constexpr uint64_t steps = 2;
    Formula formula;
    template <class U>
    auto operator()(U &s) const {
        auto u1 = unit_step(s);
        auto u2 = unit_step(s);
        return formula(u1, u2);
    }
};

template <class Formula>
two_unit_kernel(Formula) -> two_unit_kernel<Formula>;

// Each lane fills `length` consecutive values (a power of two, so that the
// jump from one lane's start to the next is one matrix product); a round
// fills lanes * length of them.  Rounds start long and halve towards the
// end of the array; what is left below the shortest round is drawn one at a
// time.
constexpr int longest_lane = 1024, shortest_lane = 8;

template <class Kernel>
void fill_one_by_one(const Kernel &kernel, double *out, int n, uint64_t *seed) {
    if (n < 1) return;
    uint64_t s = nonzero_state(*seed);
    for (int i = 0; i < n; ++i) out[i] = kernel(s);
    *seed = s;
}

// Draws items [0, count) from state s, which is not zero, in rounds of
// lanes: step(state) draws one item of every lane, `steps` steps each, and
// put(i, result, k) stores lane k's item as item i.  Returns how many items
// the rounds drew; s ends where the last of them left the stream.
template <class Step, class Put>
int in_rounds(uint64_t &s, int count, uint64_t steps, Step step, Put put) {
    int i = 0;
    for (int length = longest_lane; length >= shortest_lane; length /= 2) {
        for (; count - i >= lanes * length; i += lanes * length) {
            vu state;
            state[0] = s;
            for (int k = 1; k < lanes; ++k)
                state[k] = detail::jumped(state[k - 1], steps * static_cast<uint64_t>(length));
            for (int j = 0; j < length; ++j) {
                auto r = step(state);
                for (int k = 0; k < lanes; ++k) put(i + k * length + j, r, k);
            }
            s = state[lanes - 1];  // where the round's last item left the stream
        }
    }
    return i;
}

template <class Kernel>
void fill_in_lanes(const Kernel &kernel, double *out, int n, uint64_t *seed) {
    if (n < 1) return;
    uint64_t s = nonzero_state(*seed);
    int i = in_rounds(s, n, Kernel::steps, kernel, [out](int at, const vd &v, int k) { out[at] = v[k]; });
    for (; i < n; ++i) out[i] = kernel(s);
    *seed = s;
}

// The request's kernel, handed to fill (fill_in_lanes or fill_one_by_one).
template <class Fill>
void fill_request(const detail::lane_request &r, double *out, int n, uint64_t *seed, Fill fill) {
    using detail::lane_draw;
    switch (r.draw) {
        case lane_draw::unit_uniform:
            return fill(one_unit_kernel{[](auto u) { return u; }}, out, n, seed);
        case lane_draw::uniform:
            return fill(one_unit_kernel{[a = r.a, b = r.b](auto u) { return uniform_at(u, a, b); }}, out, n,
                        seed);
        case lane_draw::unit_normal:
            return fill(two_unit_kernel{[](auto u1, auto u2) { return normal_from_units(u1, u2); }}, out, n,
                        seed);
        case lane_draw::normal:
            return fill(
                two_unit_kernel{[a = r.a, b = r.b](auto u1, auto u2) { return normal_at(u1, u2, a, b); }},
                out, n, seed);
        case lane_draw::lognormal:
            return fill(
                two_unit_kernel{[a = r.a, b = r.b](auto u1, auto u2) { return lognormal_at(u1, u2, a, b); }},
                out, n, seed);
        case lane_draw::exponential:
            return fill(one_unit_kernel{[a = r.a](auto u) { return exponential_at(a, u); }}, out, n, seed);
        case lane_draw::weibull:
            return fill(one_unit_kernel{[w = weibull_setup(r.a, r.b)](auto u) { return weibull_at(w, u); }},
                        out, n, seed);
    }
}

[[gnu::flatten]] void lane_fill_of_width(const detail::lane_request &r, double *out, int n, uint64_t *seed) {
    fill_request(r, out, n, seed,
                 [](const auto &kernel, double *o, int m, uint64_t *s) { fill_in_lanes(kernel, o, m, s); });
}

void fill_one_at_a_time(const detail::lane_request &r, double *out, int n, uint64_t *seed) {
    fill_request(r, out, n, seed,
                 [](const auto &kernel, double *o, int m, uint64_t *s) { fill_one_by_one(kernel, o, m, s); });
}

// ---- The gamma family's candidates -------------------------------------------

// Where candidate i's judgement goes.
struct candidate_out {
    int shapes;
    uint8_t *flags;
    double *value[2];
    void put(int i, int64_t flag, double v0, double v1) const {
        flags[i] = static_cast<uint8_t>(flag);
        value[0][i] = v0;
        if (shapes == 2) value[1][i] = v1;
    }
};

struct candidate_setup {
    gamma_shape g[2];
    int shapes;
    candidate_out out;
};

candidate_setup setup_of(const detail::candidate_plan &p, uint8_t *flags, double *value0, double *value1) {
    return {{{p.d[0], p.c[0]}, {p.d[1], p.c[1]}}, p.shapes, {p.shapes, flags, {value0, value1}}};
}

// The candidates one at a time, from a state that is not zero.
void judge_one_by_one(const candidate_setup &c, uint64_t &s, int from, int count) {
    for (int i = from; i < count; ++i) {
        const candidate<double> j = judge_candidate(c.g, c.shapes, s);
        c.out.put(i, j.flags, j.value[0], j.value[1]);
    }
}

void judge_one_at_a_time(const detail::candidate_plan &p, uint64_t s, int count, uint8_t *flags,
                         double *value0, double *value1) {
    uint64_t state = nonzero_state(s);
    judge_one_by_one(setup_of(p, flags, value0, value1), state, 0, count);
}

// The candidates in rounds of lanes, as fill_in_lanes draws values.  The
// number of shapes is a constant of each instance, so that the per-shape
// values are registers, not arrays in memory (about a tenth faster).
template <int Shapes>
void judge_rounds(const candidate_setup &c, uint64_t s, int count) {
    s = nonzero_state(s);
    const int i = in_rounds(
        s, count, candidate_steps, [&c](vu &state) { return judge_candidate(c.g, Shapes, state); },
        [&c](int at, const candidate<vd> &v, int k) {
            c.out.put(at, v.flags[k], v.value[0][k], v.value[1][k]);
        });
    judge_one_by_one(c, s, i, count);
}

[[gnu::flatten]] void judge_in_lanes(const detail::candidate_plan &p, uint64_t s, int count, uint8_t *flags,
                                     double *value0, double *value1) {
    const candidate_setup c = setup_of(p, flags, value0, value1);
    if (c.shapes == 1) return judge_rounds<1>(c, s, count);
    judge_rounds<2>(c, s, count);
}

// ---- Student's t draws guessed ahead ------------------------------------------

// The slots [j, j + width) of the units, width 1 (T = double) or lanes.
template <class T>
void judge_t_slots(const detail::t_slot_plan &p, const double *units, int j, double *t, uint8_t *flags) {
    constexpr int width = sizeof(T) / sizeof(double);
    const int steps = 5 + p.boost;
    T u[6] = {};
    for (int i = 0; i < 5 + p.boost; ++i)
        for (int k = 0; k < width; ++k) {
            const double v = units[(j + k) * steps + i];
            if constexpr (width == 1)
                u[i] = v;
            else
                u[i][k] = v;
        }
    const gamma_shape g{p.d, p.c};
    T z = normal_from_units(u[0], u[1]);
    candidate<T> c = judge_candidate_of(&g, 1, normal_from_units(u[2], u[3]), u[4]);
    if constexpr (width == 1) {
        if (p.boost && (c.flags & accepted_bit(0))) c.value[0] = gamma_boost(c.value[0], u[5], p.alpha);
        flags[j] = static_cast<uint8_t>(c.flags);
    } else {
        // Every lane boosted on the lanes, the accepted ones kept.
        T boost = p.boost ? gamma_boost(c.value[0], u[5], p.alpha) : T{};
        for (int k = 0; k < width; ++k) {
            if (p.boost && (c.flags[k] & accepted_bit(0))) c.value[0][k] = static_cast<double>(boost[k]);
            flags[j + k] = static_cast<uint8_t>(c.flags[k]);
        }
    }
    T r = student_t_from(z, c.value[0], p.dof);
    std::memcpy(t + j, &r, sizeof(T));
}

template <bool in_lanes>
void judge_t_slots_of(const detail::t_slot_plan &p, const double *units, int count, double *t,
                      uint8_t *flags) {
    int j = 0;
    if constexpr (in_lanes)
        for (; j + lanes <= count; j += lanes) judge_t_slots<vd>(p, units, j, t, flags);
    for (; j < count; ++j) judge_t_slots<double>(p, units, j, t, flags);
}

[[gnu::flatten]] void t_slots_in_lanes(const detail::t_slot_plan &p, const double *units, int count,
                                       double *t, uint8_t *flags) {
    judge_t_slots_of<true>(p, units, count, t, flags);
}

void t_slots_one_at_a_time(const detail::t_slot_plan &p, const double *units, int count, double *t,
                           uint8_t *flags) {
    judge_t_slots_of<false>(p, units, count, t, flags);
}

// ---- The boost's power --------------------------------------------------------

template <bool in_lanes>
void power_of(double *x, int n, double y) {
    int i = 0;
    if constexpr (in_lanes)
        for (; i + lanes <= n; i += lanes) {
            vd v;
            std::memcpy(&v, x + i, sizeof v);
            v = draw_math<vd>::pow(v, y);
            std::memcpy(x + i, &v, sizeof v);
        }
    for (; i < n; ++i) x[i] = draw_pow(x[i], y);
}

[[gnu::flatten]] void power_in_lanes(double *x, int n, double y) { power_of<true>(x, n, y); }
void power_one_at_a_time(double *x, int n, double y) { power_of<false>(x, n, y); }

detail::lane_functions functions_of_width() {
    return {lane_fill_of_width, judge_in_lanes, t_slots_in_lanes, power_in_lanes};
}

// The reference every path is held to (the base translation unit exports it).
[[maybe_unused]] detail::lane_functions one_at_a_time() {
    return {fill_one_at_a_time, judge_one_at_a_time, t_slots_one_at_a_time, power_one_at_a_time};
}

}  // namespace
}  // namespace core
}  // namespace sampling

#endif
