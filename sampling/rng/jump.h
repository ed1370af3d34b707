// jump.h - moving a generator state far along its stream without stepping.
//
// Internal.  The step is linear over GF(2), so k steps are one 64x64 bit
// matrix, M^k; the jump multiplies by the powers M^(2^i) that k's bits pick.
#ifndef SAMPLING_RNG_JUMP_H
#define SAMPLING_RNG_JUMP_H

#include <cstdint>

#include "sampling/streams.h"

namespace sampling::detail {

// The state `steps` steps after `state`.  0 steps leave any state as it is,
// a zero state included; otherwise a zero state is replaced as by the step.
uint64_t jumped(uint64_t state, uint64_t steps);

// M^(2^32) by bytes: byte_image[b][v] is the image of the word whose byte b
// is v and whose other bytes are 0.  Eight lookups replace 64 masked XORs.
struct stride_tables {
    uint64_t byte_image[8][256];
};
extern const stride_tables stride_table;

// The state 2^32 steps on, where the next simulation's stream starts: one
// application of M^(2^32) through the byte tables.  Inline: the runs take
// this step for every simulation and every label they move.
inline uint64_t next_stream(uint64_t state) {
    const uint64_t x = state != 0 ? state : SAMPLING_ZERO_STATE_REPLACEMENT;
    uint64_t r = 0;
    for (int b = 0; b < 8; ++b) r ^= stride_table.byte_image[b][(x >> (8 * b)) & 0xFF];
    return r;
}

// The same step for a nonzero state in memory, *state = next_stream(*state).
// On a little-endian machine the bytes are read straight from memory, one
// load each instead of a shift and a mask: the runs move every label this
// way.  A step's image is never zero, so a state that has been stepped once
// needs no test.
inline void next_nonzero_stream_in_place(uint64_t *state) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(state);
    uint64_t r = 0;
    for (int b = 0; b < 8; ++b) r ^= stride_table.byte_image[b][bytes[b]];
    *state = r;
#else
    *state = next_stream(*state);
#endif
}

}  // namespace sampling::detail

#endif
