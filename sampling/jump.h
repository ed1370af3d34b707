// jump.h - moving a generator state far along its stream without stepping.
//
// Internal.  The step is linear over GF(2), so k steps are one 64x64 bit
// matrix, M^k; the jump multiplies by the powers M^(2^i) that k's bits pick.
#ifndef SAMPLING_JUMP_H
#define SAMPLING_JUMP_H

#include <cstdint>

#include "sampling/sampling.h"

namespace sampling::detail {

// The state `steps` steps after `state`.  0 steps leave any state as it is,
// a zero state included; otherwise a zero state is replaced as by the step.
uint64_t jumped(uint64_t state, uint64_t steps);

// M^(2^32) by bytes: byte_image[b][v] is the image of the word whose byte b
// is v and whose other bytes are 0.  Eight lookups replace 64 masked XORs.
struct stride_bytes {
    uint64_t byte_image[8][256];
};
extern const stride_bytes stride_table;

// The state 2^32 steps on, where the next simulation's stream starts: one
// application of M^(2^32) through the eight tables.  Inline: a model run
// takes this step once a simulation.  (A zero state is replaced as by the
// step.)
inline uint64_t next_stream(uint64_t state) {
    const uint64_t x = state != 0 ? state : SAMPLING_ZERO_STATE_REPLACEMENT;
    uint64_t r = 0;
    for (int b = 0; b < 8; ++b) r ^= stride_table.byte_image[b][(x >> (8 * b)) & 0xFF];
    return r;
}

}  // namespace sampling::detail

#endif
