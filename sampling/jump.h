// jump.h - moving a generator state far along its stream without stepping.
//
// Internal.  The step is linear over GF(2), so k steps are one 64x64 bit
// matrix, M^k; the jump multiplies by the powers M^(2^i) that k's bits pick.
#ifndef SAMPLING_JUMP_H
#define SAMPLING_JUMP_H

#include <cstdint>

namespace sampling::detail {

// The state `steps` steps after `state`.  0 steps leave any state as it is,
// a zero state included; otherwise a zero state is replaced as by the step.
uint64_t jumped(uint64_t state, uint64_t steps);

// The state 2^32 steps on, where the next simulation's stream starts: one
// application of M^(2^32) through eight byte-indexed tables.
uint64_t next_stream(uint64_t state);

}  // namespace sampling::detail

#endif
