// student_t.cpp - the Student's t fill, exact on any number of threads.
//
// A t draw takes a varying number of steps (student_t_block.h), so where
// each draw begins is known only once the draws before it are.  Helper
// threads draw the unit values of blocks of the stream ahead and walk each
// block from every position its first draw can begin at, judging the
// draws on the vector lanes; the calling thread chains the blocks in
// order, copying the draws of the walk that matches (block_stream.h, as
// the gamma family's fills).  On one thread the caller draws each block's
// units itself and walks it once.
#include <cmath>
#include <cstdint>

#include "sampling/draws/elicited.h"
#include "sampling/draws/gamma.h"
#include "sampling/draws/units.h"
#include "sampling/fills.h"
#include "sampling/fills/block_stream.h"
#include "sampling/fills/gamma_family.h"
#include "sampling/fills/student_t_block.h"
#include "sampling/lanes/paths.h"
#include "sampling/parallel/workers.h"

namespace core = sampling::core;
using sampling::detail::call_threads;
using sampling::detail::fill_by_blocks;
using sampling::detail::lane_path;
using sampling::detail::student_t_plan;
using sampling::detail::t_block;
using sampling::detail::workers_for;

namespace {

// What a t draw costs on one thread by blocks (ns, bench/fill_scaling on
// AVX2 lanes), for the rule of how many threads pay.
constexpr double t_ns = 20.0;

// The fewest draws that one thread fills by blocks: below it the judged
// positions of a block (at least min_len of them) cost more than the
// draws one after another.
constexpr int least_block_fill = 256;

// The plan on `path`, or one value at a time where the build or the CPU
// lacks it.
student_t_plan plan_of(lane_path path, double dof, bool walks_ahead) {
    if (sampling::detail::t_slot_judge_of(path) == nullptr) path = lane_path::scalar;
    const double alpha = core::student_t_shape(dof);
    const core::gamma_shape g = core::gamma_setup(core::rejection_shape(alpha));
    return {{g.d, g.c, dof, alpha, core::gamma_boosts(alpha) ? 1 : 0},
            sampling::detail::lane_fill_of(path),
            sampling::detail::t_slot_judge_of(path),
            walks_ahead};
}

}  // namespace

void sampling::detail::fill_student_t_on(lane_path path, double dof, double *out, int n, int threads,
                                         uint64_t *seed) {
    if (dof == core::infinity) return sample_fill_unit_normal(out, n, threads, seed);
    if (n < 1) return;
    if (core::gamma_shape_is_bad(core::student_t_shape(dof))) {
        for (int i = 0; i < n; ++i) out[i] = core::not_a_number;
        return;
    }
    // Below a shape of 1 the walks from the other entries cost the helpers
    // more than they give (each draw's boost takes a pow): one thread.
    const bool boost = core::gamma_boosts(core::student_t_shape(dof));
    const int workers = boost ? 1 : workers_for(static_cast<double>(n) * t_ns * 1e-9, call_threads(threads));
    // On one thread the blocks pay when the lanes judge their positions and
    // the fill is long enough for a block.
    const bool blocks_pay = workers >= 2 || (n >= least_block_fill && path != lane_path::scalar);
    const student_t_plan plan = plan_of(path, dof, workers >= 2);
    if (blocks_pay && fill_by_blocks<t_block>(plan, out, n, workers, HUGE_VAL, seed)) return;
    for (int i = 0; i < n; ++i) out[i] = core::student_t_draw(dof, seed);
}

extern "C" void sample_fill_student_t(double dof, double *out, int n, int threads, uint64_t *seed) {
    sampling::detail::fill_student_t_on(sampling::detail::chosen_lane_path(), dof, out, n, threads, seed);
}
