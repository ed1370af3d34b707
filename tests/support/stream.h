// Helpers that reason about the generator's stream from the outside: stepping
// a copy of a state, and running the step backwards to craft a state whose
// next draw is a chosen word.
#ifndef SAMPLING_TESTS_STREAM_H
#define SAMPLING_TESTS_STREAM_H

#include <cstdint>
#include <cstring>

#include "sampling/sampling.h"

namespace stream {

// The state after k single steps (a unit uniform is exactly one step).
inline uint64_t advanced(uint64_t state, uint64_t k) {
    for (uint64_t i = 0; i < k; ++i) sample_unit_uniform(&state);
    return state;
}

// Undo y = x ^ (x << s): x = y ^ (y << s) ^ (y << 2s) ^ ...
inline uint64_t undo_left(uint64_t y, unsigned s) {
    uint64_t x = y;
    for (unsigned k = s; k < 64; k += s) x ^= y << k;
    return x;
}

inline uint64_t undo_right(uint64_t y, unsigned s) {
    uint64_t x = y;
    for (unsigned k = s; k < 64; k += s) x ^= y >> k;
    return x;
}

// The state whose next step gives `word`.
inline uint64_t state_before(uint64_t word) { return undo_left(undo_right(undo_left(word, 17), 7), 13); }

inline uint64_t bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

inline double from_bits(uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

}  // namespace stream

#endif
