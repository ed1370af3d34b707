// jump.cpp - jump-ahead by powers of the step matrix, the stride between
// simulation streams (SAMPLING_MODEL_STREAM_BITS of streams.h), and
// sampling.h's sample_jump.
#include "sampling/rng/jump.h"

#include "sampling/fills.h"
#include "sampling/rng/step.h"
#include "sampling/streams.h"

namespace core = sampling::core;

namespace {

// A 64x64 matrix over GF(2), as the images of the 64 unit vectors.
struct bit_matrix {
    uint64_t column[64];
};

constexpr uint64_t apply(const bit_matrix &m, uint64_t x) {
    uint64_t r = 0;
    for (int j = 0; j < 64; ++j) r ^= m.column[j] & (uint64_t{0} - ((x >> j) & 1));
    return r;
}

// powers[k] is the step matrix raised to 2^k.
struct jump_powers {
    bit_matrix powers[64];
};

constexpr jump_powers make_jump_powers() {
    jump_powers p{};
    for (int j = 0; j < 64; ++j) p.powers[0].column[j] = core::xorshift_word(uint64_t{1} << j);
    for (int k = 1; k < 64; ++k)
        for (int j = 0; j < 64; ++j)
            p.powers[k].column[j] = apply(p.powers[k - 1], p.powers[k - 1].column[j]);
    return p;
}

constexpr jump_powers jump_table = make_jump_powers();

constexpr sampling::detail::stride_tables make_stride_tables() {
    sampling::detail::stride_tables t{};
    const bit_matrix &m = jump_table.powers[SAMPLING_MODEL_STREAM_BITS];
    for (int b = 0; b < 8; ++b)
        for (int v = 0; v < 256; ++v) t.byte_image[b][v] = apply(m, static_cast<uint64_t>(v) << (8 * b));
    return t;
}

}  // namespace

namespace sampling::detail {

alignas(64) constexpr stride_tables stride_table = make_stride_tables();

uint64_t jumped(uint64_t state, uint64_t steps) {
    if (steps == 0) return state;
    uint64_t x = core::nonzero_state(state);
    for (int k = 0; steps != 0; ++k, steps >>= 1)
        if (steps & 1) x = apply(jump_table.powers[k], x);
    return x;
}

}  // namespace sampling::detail

extern "C" void sample_jump(uint64_t steps, uint64_t *seed) {
    *seed = sampling::detail::jumped(*seed, steps);
}
