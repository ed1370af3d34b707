// gamma_block.h - one block of aligned gamma candidates: evaluated once for
// every shape of a fill, walked ahead from each phase a draw can be in when
// the block begins, and the draws it gives when the fill reaches it.
//
// Internal, for the gamma-family fills (gamma_family.cpp); like
// draws/gamma.h, whose gamma steps it uses, everything here has internal
// linkage.  With shapes of at least 1 a candidate takes 3 steps (normal,
// then uniform), or 2 when its v <= 0 (it is thrown).  A block holds `count` candidates that start 3
// steps apart; a thrown candidate ends what the block can give.
#ifndef SAMPLING_FILLS_GAMMA_BLOCK_H
#define SAMPLING_FILLS_GAMMA_BLOCK_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "sampling/draws/gamma.h"
#include "sampling/fills/block_stream.h"
#include "sampling/lanes/paths.h"

namespace sampling::detail {
namespace {

using core::candidate_steps;
using core::thrown_steps;

// One gamma draw (shapes == 1) or the ratio of two (shapes == 2), both
// shapes >= 1, and the lane path that judges their candidates.
struct gamma_plan {
    int shapes;
    core::gamma_shape g[2];
    lane_path path;
    candidate_judge judge;     // the path's
    bool walks_ahead = false;  // helpers walk blocks ahead; alone, the caller walks each once
};

// The draw being built: a gamma draw of the first shape, or a ratio whose
// first gamma (pending) is known and whose second is looked for.
struct walk_state {
    int phase;       // 0: looking for the first shape; 1: for the second
    double pending;  // the first gamma of a ratio, in phase 1
};

// Draws finished in this stretch, candidates used (at a thrown one, its
// index), whether it stopped at a candidate with v <= 0, and how it ends.
using walk_result = block_result<walk_state>;

using core::accepted_bit;
using core::thrown_bit;

// Candidates of one block: accept or throw flags per shape, and the value
// each shape would take.  The thread that evaluates the block also walks it
// ahead from each phase a draw can be in when the block begins: how the walk
// ends (walked[p]) and the draws it completes, the first own[p] of them in
// draws[p] and the rest in draws[0] from shared_from[p] on (the walk from
// phase 1 soon meets the one from phase 0, and from there on both take the
// same candidates to the same draws).  From phase 1 the first draw needs the
// previous block's pending gamma, so take_draws redoes it; every other draw
// is final.
class candidate_block {
   public:
    // What block_stream (block_stream.h) asks of a block.
    using plan_type = gamma_plan;
    using entry_type = walk_state;
    static constexpr uint64_t item_steps = candidate_steps, restart_steps = thrown_steps;
    static constexpr int slots_per_worker = 16;  // look-ahead that rides out a late helper
    static constexpr int min_len = 256, max_len = 2048;

    // Candidates enough for `draws` draws: every candidate of a shape of 1
    // or more is accepted with a likelihood above 0.95, so a margin of 10%
    // (and 64) covers them.
    static double items_for(const gamma_plan &plan, int draws) {
        return static_cast<double>(draws) * plan.shapes * 1.1 + 64.0;
    }

    // Room for `len` candidates of `plan`; throws std::bad_alloc.  The
    // memory is left as it comes: the thread that first evaluates into it
    // touches it, so the pages of a fresh window fault in on the helpers, in
    // parallel, not on the caller before they start.
    void allocate(const gamma_plan &plan, int len);

    // Evaluates `count` candidates, the first starting at state s, for every
    // shape of the plan, and, when the plan walks ahead, walks them from
    // both phases.  Without helpers nobody else can walk ahead: the caller
    // walks the block once, from the phase it knows.
    void evaluate(const gamma_plan &plan, uint64_t s, int count);

    // The draws the block gives when it begins in state `st`, written to out
    // (at most `limit` of them): copied from the walk done ahead or, in the
    // block where the fill ends or without a walk ahead, walked from `st`.
    walk_result take_draws(const gamma_plan &plan, int count, walk_state st, int limit, double *out) const;

   private:
    walk_result walk(const gamma_plan &plan, int count, walk_state st, int limit, double *out) const;
    void evaluate_candidates(const gamma_plan &plan, uint64_t s, int count);
    bool walks_meet(int count, int *at, int *draws_before) const;
    void walk_ahead(const gamma_plan &plan, int count);

    std::unique_ptr<uint8_t[]> flags_;
    std::unique_ptr<double[]> value_[2];
    std::unique_ptr<double[]> draws_[2];
    bool ahead_ = false;  // walked ahead when evaluated
    walk_result walked_[2] = {};
    int own_[2] = {};
    int shared_from_[2] = {};
};

// ---- How a block is evaluated and walked -------------------------------------------

void candidate_block::allocate(const gamma_plan &plan, int len) {
    const size_t size = static_cast<size_t>(len);
    flags_.reset(new uint8_t[size]);
    for (int k = 0; k < plan.shapes; ++k) {
        value_[k].reset(new double[size]);
        draws_[k].reset(new double[size]);
    }
}

void candidate_block::evaluate(const gamma_plan &plan, uint64_t s, int count) {
    evaluate_candidates(plan, s, count);
    ahead_ = plan.walks_ahead;
    if (ahead_) walk_ahead(plan, count);
}

// The flags and values of `count` candidates (core::judge_candidate), on
// the plan's lane path.
void candidate_block::evaluate_candidates(const gamma_plan &plan, uint64_t s, int count) {
    const candidate_plan p{plan.shapes, {plan.g[0].d, plan.g[1].d}, {plan.g[0].c, plan.g[1].c}};
    plan.judge(p, s, count, flags_.get(), value_[0].get(), value_[1].get());
}

// Walks candidates [0, count) from `st`, finishing at most `limit` draws,
// which it writes to out.
walk_result candidate_block::walk(const gamma_plan &plan, int count, walk_state st, int limit,
                                  double *out) const {
    walk_result r{0, count, false, st};
    for (int j = 0; j < count; ++j) {
        const size_t i = static_cast<size_t>(j);
        const uint8_t f = flags_[i];
        const int k = r.end.phase;
        if (f & thrown_bit(k)) {
            r.consumed = j;
            r.thrown = true;
            return r;
        }
        if (!(f & accepted_bit(k))) continue;
        if (plan.shapes == 1) {
            out[r.completed] = value_[0][i];
            ++r.completed;
        } else if (k == 0) {
            r.end = {1, value_[0][i]};
            continue;
        } else {
            out[r.completed] = core::ratio(r.end.pending, value_[1][i]);
            ++r.completed;
            r.end.phase = 0;
        }
        if (r.completed == limit) {
            r.consumed = j + 1;
            return r;
        }
    }
    return r;
}

// Where the walks of a ratio from phase 1 and from phase 0 meet: the first
// candidate that both begin in phase 0 (no first gamma pending, so from
// there on they are the same walk), and how many draws the walk from phase
// 0 has completed by then.  False when a thrown candidate or the block's end
// comes first.
bool candidate_block::walks_meet(int count, int *at, int *draws_before) const {
    int from0 = 0, from1 = 1, completed0 = 0;
    for (int j = 0; j < count; ++j) {
        if (from0 == 0 && from1 == 0) {
            *at = j;
            *draws_before = completed0;
            return true;
        }
        const uint8_t f = flags_[static_cast<size_t>(j)];
        if (f & (thrown_bit(from0) | thrown_bit(from1))) return false;
        if (f & accepted_bit(from0)) {
            completed0 += from0;
            from0 ^= 1;
        }
        if (f & accepted_bit(from1)) from1 ^= 1;
    }
    return false;
}

// The walks ahead from each phase the block may begin in; the one from
// phase 1 only up to where it meets the one from phase 0.
void candidate_block::walk_ahead(const gamma_plan &plan, int count) {
    const int unlimited = count + 1;
    walked_[0] = walk(plan, count, {0, 0.0}, unlimited, draws_[0].get());
    own_[0] = walked_[0].completed;
    shared_from_[0] = 0;
    if (plan.shapes == 1) return;
    int at = 0, before = 0;
    if (walks_meet(count, &at, &before)) {
        const walk_result prefix = walk(plan, at, {1, 0.0}, unlimited, draws_[1].get());
        walked_[1] = walked_[0];
        walked_[1].completed = prefix.completed + walked_[0].completed - before;
        own_[1] = prefix.completed;
        shared_from_[1] = before;
    } else {
        walked_[1] = walk(plan, count, {1, 0.0}, unlimited, draws_[1].get());
        own_[1] = walked_[1].completed;
        shared_from_[1] = 0;
    }
}

walk_result candidate_block::take_draws(const gamma_plan &plan, int count, walk_state st, int limit,
                                        double *out) const {
    if (!ahead_) return walk(plan, count, st, limit, out);
    walk_result r = walked_[st.phase];
    if (r.completed >= limit) return walk(plan, count, st, limit, out);
    if (r.completed == 0) {
        // Nothing completed.  The walk ahead from phase 1 had no first gamma
        // to carry: the pending one is still the caller's.  From phase 0 the
        // walk's own end holds, with the first gamma it may have accepted.
        if (st.phase == 1) r.end.pending = st.pending;
        return r;
    }
    const int p = st.phase;
    const double *own = draws_[p].get(), *shared = draws_[0].get() + shared_from_[p];
    std::copy(own, own + own_[p], out);
    std::copy(shared, shared + (r.completed - own_[p]), out + own_[p]);
    if (st.phase == 1) {
        // The first draw pairs this block's first second-shape gamma with
        // the pending first gamma.
        int j = 0;
        while (!(flags_[static_cast<size_t>(j)] & accepted_bit(1))) ++j;
        out[0] = core::ratio(st.pending, value_[1][static_cast<size_t>(j)]);
    }
    return r;
}

}  // namespace
}  // namespace sampling::detail

#endif
