// sum.h - the library's one sum of an array: in index order from 0.0, one
// accumulator.
//
// Internal.  array_sum (stats/arrays.cpp) and the weights' total of the
// mixture and the discrete draw (elicited.h) are this sum, so a weight's
// share is the same wherever it is formed.
#ifndef SAMPLING_DRAWS_SUM_H
#define SAMPLING_DRAWS_SUM_H

namespace sampling::core {
// Unnamed: each translation unit, the lanes' built for their own instruction
// sets among them, has its own copy.
namespace {

// The sum in index order carried on from s over array[0..n): a sum in
// order of a longer array, continued where an earlier one stopped, has the
// bits of the whole sum (the run until precise sums only its new outcomes).
inline double continue_sum(double s, const double *array, int n) {
    for (int i = 0; i < n; ++i) s = s + array[i];
    return s;
}

// A sum in index order from 0.0, one accumulator: array_sum, and the
// weights' total of the mixture and the discrete draw (inline there, a draw
// sums its weights every call).
inline double sum_in_order(const double *array, int n) { return continue_sum(0.0, array, n); }

}  // namespace
}  // namespace sampling::core

#endif
