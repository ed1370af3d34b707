// student_t_block.h - one block of Student's t draws for block_stream.h:
// the unit values of a stretch of the stream, the draws walked from each
// position the block may begin at, and the draws it gives when the fill
// reaches it.
//
// Internal, for the Student's t fill (student_t.cpp); everything here has
// internal linkage.  A t draw at position p is a unit normal z (2 steps),
// then the gamma's candidates from p + 2, each 3 steps (2 when thrown,
// v <= 0), until one is accepted, then for a shape below 1 the boost's
// uniform (1 step).  Most draws (95% and more) take their first candidate:
// 5 steps, or 6.  A walk guesses so, and judges the next few draws on the
// vector lanes as if each did (lanes/paths.h, t_slot_judge); at the first
// that does not, it finishes that draw one candidate at a time and guesses
// again from where it ends.  A block owns the draws that begin in its
// `count` positions; its units run `margin` past them, so that a draw
// beginning near the end finishes within the block.
#ifndef SAMPLING_FILLS_STUDENT_T_BLOCK_H
#define SAMPLING_FILLS_STUDENT_T_BLOCK_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "sampling/draws/elicited.h"
#include "sampling/draws/gamma.h"
#include "sampling/fills/block_stream.h"
#include "sampling/lanes/paths.h"
#include "sampling/rng/jump.h"

namespace sampling::detail {
namespace {

using core::accepted_bit;
using core::candidate_steps;
using core::thrown_bit;
using core::thrown_steps;

// A Student's t fill of dof in (0, +inf): the shape its candidates judge
// (dof / 2, or 1 + dof / 2 below a shape of 1, with the boost), and the
// lane path's unit fill and guessed draws.
struct student_t_plan {
    t_slot_plan t;
    lane_fill units;
    t_slot_judge slots;
    bool walks_ahead;  // the block walks ahead from each entry (helpers take part)
};

// Where a block's first draw begins: this many positions into it (the
// last draw of the block before ran on past its end).
using t_entry = int;

class t_block {
   public:
    using plan_type = student_t_plan;
    using entry_type = t_entry;
    static constexpr uint64_t item_steps = 1, restart_steps = 0;  // the positions never break
    // Long blocks: the walks from the other entries meet walk 0's after
    // hundreds of draws, a cost that a long block spreads thinner.
    static constexpr int slots_per_worker = 2;
    static constexpr int min_len = 1024, max_len = 32768;

    // Positions enough for `draws` draws: a draw takes 5 steps (6 with the
    // boost) when its first candidate is accepted, which happens with a
    // likelihood above 0.95 at every shape of 1 or more; 10% more (and 64)
    // cover the rest.
    static double items_for(const student_t_plan &plan, int draws) {
        return static_cast<double>(draws) * (5 + plan.t.boost) * 1.1 + 64.0;
    }

    // Room for `len` positions of `plan`; throws std::bad_alloc.  As
    // candidate_block's, the memory is first touched by the thread that
    // evaluates into it.
    void allocate(const student_t_plan &plan, int len);

    // The units of `count` positions from state s (and of the margin past
    // them); walks them ahead from each entry when the plan has helpers.
    void evaluate(const student_t_plan &plan, uint64_t s, int count);

    // The draws of the block when its first begins at `entry`, at most
    // `limit` of them, written to out.
    block_result<t_entry> take_draws(const student_t_plan &plan, int count, t_entry entry, int limit,
                                     double *out) const;

   private:
    // Units past the block's own, so that a draw beginning in the block
    // ends in it (one with more than 20 candidates is drawn from its state
    // instead).
    static constexpr int margin = 64;
    // Draws guessed at a time: a wrong guess wastes those after it.
    static constexpr int guesses = 8;
    // Entries walked ahead: a draw takes 5 or 6 steps when its first
    // candidate is accepted, so the next block begins at one of these.
    static constexpr int entries = 6;

    int draw_rest(const student_t_plan &plan, int p, uint8_t first, double *value) const;
    int draw_from_state(const student_t_plan &plan, int p, double *value) const;
    template <class Visit>
    block_result<t_entry> walk(const student_t_plan &plan, int count, int p, int limit, double *out,
                               Visit visit) const;
    block_result<t_entry> walk(const student_t_plan &plan, int count, t_entry entry, int limit,
                               double *out) const;
    void walk_ahead(const student_t_plan &plan, int count);

    int judged_ = 0;      // positions with units: the block's own and the margin
    uint64_t start_ = 0;  // the state at position 0, not zero
    std::unique_ptr<double[]> units_;
    // The walks ahead: the one from entry 0 (its draws and their positions)
    // and, from each other entry, the draws it makes before it meets a
    // position of walk 0 (shared_from_: walk 0's draw there); from then on
    // the two are one walk.
    std::unique_ptr<double[]> draws_[entries];
    std::unique_ptr<int[]> positions_;
    block_result<t_entry> walked_[entries] = {};
    int own_[entries] = {};
    int shared_from_[entries] = {};
};

// ---- How a block is judged and walked -----------------------------------------

void t_block::allocate(const student_t_plan &, int len) {
    const size_t judged = static_cast<size_t>(len + margin), draws = static_cast<size_t>(len / 5 + 2);
    units_.reset(new double[judged]);
    positions_.reset(new int[draws]);
    for (auto &d : draws_) d.reset(new double[draws]);
}

void t_block::evaluate(const student_t_plan &plan, uint64_t s, int count) {
    start_ = core::nonzero_state(s);
    judged_ = count + margin;
    uint64_t state = start_;
    plan.units({lane_draw::unit_uniform, 0.0, 0.0}, units_.get(), judged_, &state);
    if (plan.walks_ahead) walk_ahead(plan, count);
}

// The draw at position p whose first candidate was not accepted (its flags
// `first`): its value, and the steps it takes.  Its candidates one at a
// time from the units, or the draw from its state where they run past them.
int t_block::draw_rest(const student_t_plan &plan, int p, uint8_t first, double *value) const {
    const core::gamma_shape g{plan.t.d, plan.t.c};
    const double *const u = units_.get();
    int q = p + 2 + static_cast<int>(first & thrown_bit(0) ? thrown_steps : candidate_steps);
    for (;;) {
        if (q + static_cast<int>(candidate_steps) + plan.t.boost > judged_)
            return draw_from_state(plan, p, value);
        const core::candidate<double> c =
            core::judge_candidate_of(&g, 1, core::normal_from_units(u[q], u[q + 1]), u[q + 2]);
        if (c.flags & thrown_bit(0)) {
            q += static_cast<int>(thrown_steps);
            continue;
        }
        q += static_cast<int>(candidate_steps);
        if (!(c.flags & accepted_bit(0))) continue;
        double gamma = c.value[0];
        if (plan.t.boost) gamma = core::gamma_boost(gamma, u[q++], plan.t.alpha);
        *value = core::student_t_from(core::normal_from_units(u[p], u[p + 1]), gamma, plan.t.dof);
        return q - p;
    }
}

// The single draw from the state at position p, and the steps it took.
int t_block::draw_from_state(const student_t_plan &plan, int p, double *value) const {
    const uint64_t from = jumped(start_, static_cast<uint64_t>(p));
    uint64_t s = from;
    *value = core::student_t_draw(plan.t.dof, &s);
    int steps = 0;
    for (uint64_t x = from; x != s; x = core::xorshift_word(x)) ++steps;
    return steps;
}

// The draws from position p on, before position `count`, at most `limit` of
// them, into out, guessed `guesses` at a time; visit(p, i), before the i-th
// draw, at p, may end the walk there by returning false.
template <class Visit>
block_result<t_entry> t_block::walk(const student_t_plan &plan, int count, int p, int limit, double *out,
                                    Visit visit) const {
    const int steps = 5 + plan.t.boost;
    double t[guesses];
    uint8_t flags[guesses];
    int done = 0;
    while (p < count && done < limit) {
        const int m = std::min({guesses, limit - done, (count - p + steps - 1) / steps});
        plan.slots(plan.t, units_.get() + p, m, t, flags);
        for (int j = 0; j < m; ++j) {
            if (!visit(p, done)) return {done, p, false, p - count};
            if (!(flags[j] & accepted_bit(0))) {
                p += draw_rest(plan, p, flags[j], &out[done++]);
                break;  // the guesses after it are off
            }
            out[done++] = t[j];
            p += steps;
        }
    }
    return {done, p, false, p - count};
}

block_result<t_entry> t_block::walk(const student_t_plan &plan, int count, t_entry entry, int limit,
                                    double *out) const {
    return walk(plan, count, entry, limit, out, [](int, int) { return true; });
}

void t_block::walk_ahead(const student_t_plan &plan, int count) {
    int *const at = positions_.get();
    walked_[0] = walk(plan, count, 0, count, draws_[0].get(), [at](int p, int i) {
        at[i] = p;
        return true;
    });
    const int done = walked_[0].completed;
    own_[0] = done;
    for (int e = 1; e < entries; ++e) {
        int i = 0;  // walk 0's first draw at or past the walk's position
        const block_result<t_entry> r = walk(plan, count, e, count, draws_[e].get(), [&](int p, int) {
            while (i < done && at[i] < p) ++i;
            return !(i < done && at[i] == p);  // from here on walk 0's draws
        });
        own_[e] = r.completed;
        shared_from_[e] = i;
        walked_[e] = r.consumed < count ? block_result<t_entry>{r.completed + done - i, walked_[0].consumed,
                                                                false, walked_[0].end}
                                        : r;
    }
}

block_result<t_entry> t_block::take_draws(const student_t_plan &plan, int count, t_entry entry, int limit,
                                          double *out) const {
    if (!plan.walks_ahead || entry >= entries || walked_[entry].completed >= limit)
        return walk(plan, count, entry, limit, out);
    const block_result<t_entry> &r = walked_[entry];
    const double *own = draws_[entry].get(), *shared = draws_[0].get() + shared_from_[entry];
    std::copy(own, own + own_[entry], out);
    std::copy(shared, shared + (r.completed - own_[entry]), out + own_[entry]);
    return r;
}

}  // namespace
}  // namespace sampling::detail

#endif
