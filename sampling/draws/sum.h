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

// A sum in index order from 0.0, one accumulator: array_sum, and the
// weights' total of the mixture and the discrete draw (inline there, a draw
// sums its weights every call).
inline double sum_in_order(const double *array, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s = s + array[i];
    return s;
}

}  // namespace
}  // namespace sampling::core

#endif
