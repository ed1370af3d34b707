// plans.cpp - the coordinates a run's plan and correlation give its labels,
// and sample_input_dist, which turns them into values by the distribution's
// quantile.
//
// A label's uniform u in (0, 1) for the current simulation comes from its
// plan: the random plan's (for a label of a correlation) and the Latin
// plan's v are the label stream's first step; the Sobol' plan's is the
// scrambled point, which takes no step.  A label of a correlation at place
// g > 0 gets Phi(z'_g), z'_g = sum over j <= g of L[g][j] z_j, from the
// normal scores z_j = Phi^-1(u_j) of the group's labels up to it, the whole
// group's once a simulation; the first label (g = 0) keeps its own u.  Phi
// and Phi^-1 are the plain forms (math/probability_functions.h): a few ulps
// of a score move a coordinate by less than its own rounding, at a tenth of
// the correctly rounded functions' cost.
#include "sampling/model/plans.h"

#include <cmath>
#include <limits>

#include "sampling/distributions.h"
#include "sampling/math/probability_functions.h"
#include "sampling/model/correlation.h"
#include "sampling/model_runs.h"
#include "sampling/rng/permutation.h"
#include "sampling/rng/seed.h"
#include "sampling/rng/sobol_sequence.h"
#include "sampling/rng/step.h"

using sampling::detail::input_slot;
using sampling::detail::plan_slot;
using sampling::detail::run_plan;

namespace {

// A generator word as a value in the open interval (0, 1): its top 52 bits
// and a half, which a double holds exactly (converted as a signed word,
// which it fits, for the one instruction).
double open_unit(uint64_t word) {
    return (static_cast<double>(static_cast<int64_t>(word >> 12)) + 0.5) * 0x1p-52;
}

// The value of the label stream's first step, which the plan takes.
double first_uniform(const input_slot &s) {
    uint64_t state = s.start[0];
    return open_unit(sampling::core::xorshift64(&state));
}

// u moved by units in the last place until floor(u * N), rounded as a
// double, is the stratum: rarely needed, so kept out of the common path.
[[gnu::noinline]] double into_stratum(const run_plan &plan, double u, double low, double high) {
    while (u * plan.strata >= high) u = std::nextafter(u, 0.0);
    while (u * plan.strata < low) u = std::nextafter(u, 1.0);
    return u;
}

// (stratum + v) / N for v in (0, 1), as (stratum + v) times the rounded
// 1 / N, moved by the units in the last place its roundings may have taken
// it out of the stratum: floor(u * N) is the stratum, u * N rounded as a
// double, and u < 1.
double in_stratum(const run_plan &plan, uint64_t stratum, double v) {
    const double low = static_cast<double>(static_cast<int64_t>(stratum)), high = low + 1.0;
    const double u = (low + v) * plan.stratum_width;
    const double at = u * plan.strata;
    return at >= low && at < high ? u : into_stratum(plan, u, low, high);
}

// The current simulation's block and offset in it: one step from the
// simulation before, else a division.
const sampling::detail::latin_place &latin_place_of(sample_simulation *sim) {
    sampling::detail::latin_place &at = sim->latin;
    const uint64_t n = sim->plan->block;
    if (at.simulation == sim->simulation) return at;
    if (at.simulation != UINT64_MAX && sim->simulation == at.simulation + 1) {
        if (++at.offset == n) at.offset = 0, ++at.block;
    } else {
        at.block = sim->simulation / n;
        at.offset = sim->simulation % n;
    }
    at.simulation = sim->simulation;
    return at;
}

// The Latin plan's u: the simulation's stratum in its block, by the
// permutation keyed by (seed, label, block), kept while the block lasts.
double latin_uniform(sample_simulation *sim, plan_slot &p, const input_slot &s) {
    using sampling::detail::mixed_seed;
    const run_plan &plan = *sim->plan;
    const sampling::detail::latin_place &at = latin_place_of(sim);
    if (p.key_block != at.block + 1) {
        p.key = mixed_seed(plan.latin_base + mixed_seed(at.block << SAMPLING_INPUT_LABEL_BITS | s.label));
        p.key_block = at.block + 1;
    }
    const uint64_t stratum = sampling::detail::permuted(at.offset, plan.block, plan.block_bits, p.key);
    return in_stratum(plan, stratum, first_uniform(s));
}

// The Sobol' plan's u: the label's scrambled point, its unscrambled bits
// stepped from the simulation before when the walk has just been there.
double sobol_uniform(sample_simulation *sim, plan_slot &p, uint32_t label) {
    using namespace sampling::detail;
    const auto index = static_cast<uint32_t>(sim->simulation);
    p.point = index != 0 && p.point_for == index ? sobol_reversed_after(label, index, p.point)
                                                 : sobol_reversed(label, index);
    p.point_for = uint64_t{index} + 1;
    return sobol_of_reversed(p.key, p.point);
}

// The label's uniform u from its plan, before any correlation.
double plan_uniform(sample_simulation *sim, uint32_t slot) {
    const run_plan &plan = *sim->plan;
    const input_slot &s = sim->slots[slot];
    switch (plan.kind) {
        case SAMPLING_PLAN_LATIN:
            return latin_uniform(sim, sim->plan_slots[slot], s);
        case SAMPLING_PLAN_SOBOL:
            return sobol_uniform(sim, sim->plan_slots[slot], s.label);
        default:
            return first_uniform(s);
    }
}

// The slot of `label` in this chunk, positioned if it was not.
uint32_t slot_of(sample_simulation *sim, uint32_t label) {
    sample_input(sim, label);
    return sim->index[label] - 1u;
}

// Phi(z) kept inside (0, 1), where a quantile is finite: the tails that
// round to 0 or 1 become the nearest doubles inside.
double open_cdf(double z) {
    constexpr double below_one = 0x1.fffffffffffffp-1;
    const double c = sampling::math::normal_cdf_plain(z);
    return c <= 0.0 ? std::numeric_limits<double>::denorm_min() : c >= 1.0 ? below_one : c;
}

// The coordinates of every label of the correlation in this simulation,
// worked out together when the first of them is asked for: each label's u
// and its score, then z'_g = sum of L[g][j] z_j over j <= g in that order
// and Phi(z'_g); the first label keeps its u.  Each is a function of the
// labels' uniforms alone, so the order the model asks in changes nothing.
void correlate(sample_simulation *sim) {
    const sample_correlation &c = *sim->plan->correlation;
    const size_t k = static_cast<size_t>(c.k);
    for (size_t j = 0; j < k; ++j) {
        const uint32_t slot = slot_of(sim, c.labels[j]);
        plan_slot &p = sim->plan_slots[slot];
        p.coordinate = plan_uniform(sim, slot);
        p.z = sampling::math::normal_quantile_plain(p.coordinate);
        p.scored = sim->simulation + 1;
    }
    for (size_t g = 1; g < k; ++g) {
        const double *row = c.factor.data() + g * k;
        double z = 0.0;
        for (size_t j = 0; j <= g; ++j) z += row[j] * sim->plan_slots[sim->index[c.labels[j]] - 1u].z;
        sim->plan_slots[sim->index[c.labels[g]] - 1u].coordinate = open_cdf(z);
    }
}

// The label's coordinate: its plan's u, or the correlation's.
double coordinate(sample_simulation *sim, uint32_t slot) {
    const plan_slot &p = sim->plan_slots[slot];
    if (p.place < 0) return plan_uniform(sim, slot);
    if (p.scored != sim->simulation + 1) correlate(sim);
    return sim->plan_slots[slot].coordinate;
}

}  // namespace

namespace sampling::detail {

int check_plan(int plan, int plan_size) {
    if (plan != SAMPLING_PLAN_RANDOM && plan != SAMPLING_PLAN_LATIN && plan != SAMPLING_PLAN_SOBOL)
        return SAMPLING_ERROR_RANGE;
    return plan == SAMPLING_PLAN_LATIN && plan_size < 1 ? SAMPLING_ERROR_RANGE : SAMPLING_OK;
}

bool make_plan(int plan, int plan_size, uint64_t seed, const sample_correlation *correlation, run_plan *out) {
    if (plan == SAMPLING_PLAN_RANDOM && correlation == nullptr) return false;
    const uint64_t block = plan == SAMPLING_PLAN_LATIN ? static_cast<uint64_t>(plan_size) : 1;
    const double strata = static_cast<double>(block);
    *out = run_plan{plan,         block, permutation_bits(block), strata, 1.0 / strata, seed, mixed_seed(seed),
                    correlation};
    return true;
}

void position_plan(sample_simulation *sim, uint32_t slot, uint32_t label) {
    const run_plan &plan = *sim->plan;
    // The Sobol' plan's key is the label's scramble, for the whole run; the
    // Latin plan's is set for each block.
    const uint64_t key = plan.kind == SAMPLING_PLAN_SOBOL ? sobol_scramble_key(plan.seed, label) : 0;
    const int place = plan.correlation != nullptr ? plan.correlation->place[label] : -1;
    sim->plan_slots[slot] = plan_slot{0, 0, 0.0, 0.0, 0, key, 0, 0, place};
}

}  // namespace sampling::detail

extern "C" double sample_input_dist(sample_simulation *sim, uint32_t label, const sampling_dist *d) {
    if (sim == nullptr) return std::numeric_limits<double>::quiet_NaN();
    // sample_input's own lookup first, without its call.
    const uint16_t at = label < SAMPLING_INPUT_LABELS ? sim->index[label] : 0;
    uint64_t *state = at != 0 ? &sim->slots[at - 1].state : sample_input(sim, label);
    if (sim->plan == nullptr || label >= SAMPLING_INPUT_LABELS) return dist_sample(d, state);
    const uint32_t slot = sim->index[label] - 1u;
    plan_slot &p = sim->plan_slots[slot];
    const bool planned = sim->plan->kind != SAMPLING_PLAN_RANDOM || p.place >= 0;
    if (!planned || p.given == sim->simulation + 1) return dist_sample(d, state);
    p.given = sim->simulation + 1;
    const double u = coordinate(sim, slot);
    // The coordinate took the stream's first step: later draws follow it.
    input_slot &s = sim->slots[slot];
    if (sim->plan->kind != SAMPLING_PLAN_SOBOL && s.state == s.start[0]) sampling::core::xorshift64(&s.state);
    return dist_quantile(d, u);
}
