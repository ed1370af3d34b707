// seed.h - a generator state mixed from a key, for the streams of model runs.
//
// Internal.  The generator is linear over GF(2): used as states, keys that
// differ in a few bits give streams that differ in the same few bits at
// every step, and keys that XOR to zero give streams that XOR to zero.  The
// splitmix64 output function is not linear, so the states it gives keys
// that are close, or related, are unrelated; it is a bijection, so distinct
// keys keep distinct states.
#ifndef SAMPLING_RNG_SEED_H
#define SAMPLING_RNG_SEED_H

#include <cstdint>

#include "sampling/rng/jump.h"
#include "sampling/streams.h"

namespace sampling::detail {

// The splitmix64 output of `key`, with a zero result (one key has it)
// replaced as the step replaces a zero state.
constexpr uint64_t mixed_seed(uint64_t key) {
    uint64_t z = key + UINT64_C(0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * UINT64_C(0xBF58476D1CE4E5B9);
    z = (z ^ (z >> 27)) * UINT64_C(0x94D049BB133111EB);
    z ^= z >> 31;
    return z != 0 ? z : SAMPLING_ZERO_STATE_REPLACEMENT;
}

// Where a run's stream of `seed` is `steps` steps in: the mixed seed jumped
// by them.  Every start of a simulation or a label is one of these.
inline uint64_t run_stream_start(uint64_t seed, uint64_t steps) { return jumped(mixed_seed(seed), steps); }

}  // namespace sampling::detail

#endif
