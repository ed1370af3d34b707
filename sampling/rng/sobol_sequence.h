// sobol_sequence.h - the Sobol' sequence in 4096 dimensions, unscrambled and
// under a nested uniform scramble keyed by a seed.
//
// Internal.  Under the Sobol' plan, labelled input l of simulation i takes
// coordinate l of point i.  The direction numbers are Joe and Kuo's
// (new-joe-kuo-6.21201; tables/sobol_directions.inc, written by
// sobol_directions.py), 32 bits of each dimension, built on first use.  Both
// functions are pure: a point is computed from its index alone, so any
// thread may take any point, in any order.
#ifndef SAMPLING_RNG_SOBOL_SEQUENCE_H
#define SAMPLING_RNG_SOBOL_SEQUENCE_H

#include <cstdint>

#include "sampling/streams.h"

namespace sampling::detail {

// Dimensions of the sequence: one for each label of a simulation.
constexpr uint32_t sobol_dimensions = SAMPLING_INPUT_LABELS;

// Point `index` of `dimension`, unscrambled, as a 32-bit fraction (the
// point is the result times 2^-32): the XOR of the direction numbers picked
// by the set bits of the gray code index ^ (index >> 1), the order of Joe
// and Kuo's generator and of SciPy's unscrambled qmc.Sobol.  Point 0 is 0.
// A dimension at or past sobol_dimensions gives 0.
uint32_t sobol_point(uint32_t dimension, uint32_t index);

// Point `index` of `dimension` under the nested uniform scramble that
// (seed, dimension) keys, in the open interval (0, 1): an odd multiple of
// 2^-53, from 2^-53 to 1 - 2^-53, exact in a double.  The scramble is a
// bijection on the point's 32 bits that keeps every dyadic interval's points
// together, so the 2^m points from any multiple of 2^m on still put one point
// in each of the 2^m equal cells of (0, 1), in every dimension (and the first
// dimensions' elementary intervals stay balanced too).  The 20 bits below the
// 32 are a hash of the scrambled 32 and the key.  Different seeds, and
// different dimensions of one seed, have independent scrambles.  A dimension
// at or past sobol_dimensions gives NaN.
double sobol_coordinate(uint64_t seed, uint32_t dimension, uint32_t index);

// The same in parts, for a caller that keeps a dimension's key and walks
// consecutive points: the scramble's key of (seed, dimension), the point's
// bits reversed (dimension below sobol_dimensions), point `index` >= 1's
// from point index - 1's by one XOR (the Gray-code order's step), and the
// coordinate of a reversed point under a key.  sobol_coordinate(seed, d, i)
// is sobol_of_reversed(sobol_scramble_key(seed, d), sobol_reversed(d, i)).
uint64_t sobol_scramble_key(uint64_t seed, uint32_t dimension);
uint32_t sobol_reversed(uint32_t dimension, uint32_t index);
uint32_t sobol_reversed_after(uint32_t dimension, uint32_t index, uint32_t before);
double sobol_of_reversed(uint64_t key, uint32_t reversed);

}  // namespace sampling::detail

#endif
