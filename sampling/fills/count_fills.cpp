// count_fills.cpp - the Poisson and binomial fills by transformed rejection
// (PTRS, BTRS), exact on any number of threads.
//
// Every candidate takes exactly two unit uniforms, so candidate j from a
// state starts 2j steps on: helpers judge blocks of candidates from states
// reached by jumps, keeping the counts of those accepted, and the calling
// thread takes them in order (block_stream.h) until it has n; the state
// ends after the last candidate used, where n single draws leave it.  The
// binomial's mode probability, which the single draw computes the first
// time a candidate needs it, is a function of the parameters alone: the
// fill computes it once, up front, for every thread.
#include "sampling/fills/count_fills.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "sampling/draws/counts.h"
#include "sampling/draws/units.h"
#include "sampling/fills/block_stream.h"
#include "sampling/parallel/workers.h"

namespace core = sampling::core;
using sampling::detail::block_result;
using sampling::detail::call_threads;
using sampling::detail::fill_by_blocks;
using sampling::detail::resolve_threads;
using sampling::detail::workers_for;

namespace {

// What one count draw costs on one thread (ns, bench/fill_scaling on the
// development machine: about 30 for Poisson(1000), 65 for Poisson(10)); the
// lower figure, so that helpers are taken only where they surely pay.
constexpr double count_ns = 30.0;

// The candidates' judges, (u, v) -> core::count_candidate, with the setup
// made once.
struct poisson_judge {
    core::transformed_hat h;
    double mean;
    core::count_candidate operator()(double u, double v) const {
        return core::poisson_candidate(h, mean, u, v);
    }
};

// The count reflected where p > 1/2; log_mode computed up front.
struct binomial_judge {
    core::binomial_params b;
    core::transformed_hat h;
    double log_mode;
    core::count_candidate operator()(double u, double v) const {
        double mode = log_mode;
        const core::count_candidate c = core::binomial_candidate(b, h, &mode, u, v);
        return {c.accepted, core::binomial_reflect(b, c.k)};
    }
};

// The loop of single draws.  The judge and the state are copied to locals:
// through the caller's pointers, every store to out might change them, and
// each candidate would load them again.
template <class Judge>
void draw_one_by_one(const Judge &judge, double *out, int n, uint64_t *seed) {
    const Judge j = judge;
    uint64_t s = *seed;
    for (int i = 0; i < n; ++i) out[i] = core::count_by_rejection(&s, j);
    *seed = s;
}

// A block of candidates for block_stream.h: the counts of the accepted ones
// in order, and the index of each.  No candidate breaks the alignment, and
// a draw never spans two blocks: there is no draw in progress to carry.
struct no_entry {};

template <class Judge>
class count_block {
   public:
    using plan_type = Judge;
    using entry_type = no_entry;
    static constexpr uint64_t item_steps = 2, restart_steps = 0;
    static constexpr int slots_per_worker = 16;  // look-ahead that rides out a late helper
    static constexpr int min_len = 256, max_len = 2048;

    // At most 1.41 candidates a draw over the parameters measured (Poisson
    // means from 10, binomials from n p = 10 on; 1.34 at a mean of 10, 1.15
    // at 1000).
    static double items_for(const Judge &, int draws) { return 1.5 * draws + 64; }

    void allocate(const Judge &, int len) {
        const size_t size = static_cast<size_t>(len);
        draws_.reset(new double[size]);
        index_.reset(new int[size]);
    }

    // The judge is copied for the reason draw_one_by_one gives.
    void evaluate(const Judge &judge, uint64_t s, int count) {
        const Judge own = judge;
        int accepted = 0;
        for (int j = 0; j < count; ++j) {
            const double u = core::unit_uniform(&s);
            const double v = core::unit_uniform(&s);
            const core::count_candidate c = own(u, v);
            if (!c.accepted) continue;
            draws_[static_cast<size_t>(accepted)] = c.k;
            index_[static_cast<size_t>(accepted)] = j;
            ++accepted;
        }
        accepted_ = accepted;
    }

    // The block's draws, at most `limit` (>= 1) of them; where the limit
    // cuts them, the block is used up to the last draw taken.
    block_result<no_entry> take_draws(const Judge &, int count, no_entry st, int limit, double *out) const {
        const int taken = std::min(accepted_, limit);
        std::copy(draws_.get(), draws_.get() + taken, out);
        const int consumed = taken == limit ? index_[static_cast<size_t>(taken - 1)] + 1 : count;
        return {taken, consumed, false, st};
    }

   private:
    std::unique_ptr<double[]> draws_;
    std::unique_ptr<int[]> index_;
    int accepted_ = 0;
};

// On helpers where they pay (and the window can be allocated); otherwise
// one draw after another on the calling thread.  A block length given
// takes the blocks on every thread asked for (count_fills.h).
template <class Judge>
void fill_counts(const Judge &judge, double *out, int n, int threads, uint64_t *seed, int block_len) {
    if (n < 1) return;
    const int workers = block_len > 0
                            ? resolve_threads(call_threads(threads))
                            : workers_for(static_cast<double>(n) * count_ns * 1e-9, call_threads(threads));
    if ((workers >= 2 || block_len > 0) &&
        fill_by_blocks<count_block<Judge>>(judge, out, n, workers, core::infinity, seed, block_len))
        return;
    draw_one_by_one(judge, out, n, seed);
}

}  // namespace

void sampling::detail::fill_poisson_by_rejection(double mean, double *out, int n, int threads, uint64_t *seed,
                                                 int block_len) {
    fill_counts(poisson_judge{core::poisson_hat(mean), mean}, out, n, threads, seed, block_len);
}

void sampling::detail::fill_binomial_by_rejection(double trials, double p, double *out, int n, int threads,
                                                  uint64_t *seed, int block_len) {
    const core::binomial_params b = core::binomial_setup(trials, p);
    fill_counts(binomial_judge{b, core::binomial_hat(b), core::binomial_log_mode(b)}, out, n, threads, seed,
                block_len);
}
