// step.h - the generator: one xorshift step of a 64-bit state.
//
// Internal.  Every draw, fill, jump and run of the library moves its state
// through these; the unit draws (draws/units.h) turn the stepped words into
// doubles.
#ifndef SAMPLING_RNG_STEP_H
#define SAMPLING_RNG_STEP_H

#include <cstdint>

#include "sampling/streams.h"

namespace sampling::core {
// Unnamed: every helper, the generator step among them, has internal linkage.
namespace {

// The xorshift map (shifts 13, 7, 17) on one word.  It is linear over
// GF(2), which is what lets the state jump ahead.
template <class U>
constexpr U xorshift_word(U x) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

// A zero state is the map's fixed point; it is replaced by a nonzero
// constant.  Nonzero states never become zero, so the replacement can only
// happen before the first step.
constexpr uint64_t nonzero_state(uint64_t x) { return x != 0 ? x : SAMPLING_ZERO_STATE_REPLACEMENT; }

// One generator step: the new state, also returned.
inline uint64_t xorshift64(uint64_t *seed) {
    uint64_t x = xorshift_word(nonzero_state(*seed));
    *seed = x;
    return x;
}

}  // namespace
}  // namespace sampling::core

#endif
