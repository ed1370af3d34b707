// count_fills.h - the Poisson and binomial fills by transformed rejection,
// exact on any number of threads.
//
// Internal: the public fills (varying_steps.cpp) take these from a mean of
// 10 on, and from n min(p, 1 - p) = 10 on; below, they invert one unit
// uniform a draw.
#ifndef SAMPLING_FILLS_COUNT_FILLS_H
#define SAMPLING_FILLS_COUNT_FILLS_H

#include <cstdint>

namespace sampling::detail {

// n draws of Poisson(mean), mean in [10, 2^52], each the single draw's.
// With block_len 0 the fill takes helpers where they pay and sizes its
// blocks of candidates itself; with block_len >= 1 it judges blocks of that
// many candidates on all `threads` (resolved as every fill resolves them)
// whatever the fill's size, so that the tests can put a fill's end on
// either side of a block's edge.
void fill_poisson_by_rejection(double mean, double *out, int n, int threads, uint64_t *seed,
                               int block_len = 0);

// n draws of Binomial(trials, p) with trials min(p, 1 - p) >= 10, each the
// single draw's; block_len as for the Poisson.
void fill_binomial_by_rejection(double trials, double p, double *out, int n, int threads, uint64_t *seed,
                                int block_len = 0);

}  // namespace sampling::detail

#endif
