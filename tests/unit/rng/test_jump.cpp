// Jump-ahead: sample_jump(k) is k single steps of the generator, for small
// and large k, the whole period, sums of jumps, and the zero state.
#include <gtest/gtest.h>

#include <cstdint>

#include "sampling/sampling.h"
#include "stream.h"

namespace {

TEST(Jump, EqualsSingleSteps) {
    for (uint64_t start : {uint64_t{1000}, uint64_t{1}, ~uint64_t{0}}) {
        for (uint64_t k : {0u, 1u, 2u, 3u, 63u, 64u, 65u, 1000u, 12345u}) {
            uint64_t s = start;
            sample_jump(k, &s);
            EXPECT_EQ(s, stream::advanced(start, k)) << start << " + " << k;
        }
    }
    uint64_t s = 1000;
    sample_jump(1000000, &s);
    EXPECT_EQ(s, 1495382425452842782u);
}

TEST(Jump, PeriodAndComposition) {
    uint64_t s = 0xDEADBEEFu;
    sample_jump(~uint64_t{0}, &s);  // 2^64 - 1 steps: the period
    EXPECT_EQ(s, 0xDEADBEEFu);

    const uint64_t a = 0x123456789ABCDEFu, b = 0xFEDCBA987654321u;
    uint64_t once = 77, twice = 77;
    sample_jump(a + b, &once);
    sample_jump(a, &twice);
    sample_jump(b, &twice);
    EXPECT_EQ(once, twice);
}

TEST(Jump, ZeroState) {
    uint64_t z = 0;
    sample_jump(0, &z);
    EXPECT_EQ(z, 0u);
    sample_jump(5, &z);
    EXPECT_EQ(z, stream::advanced(SAMPLING_ZERO_STATE_REPLACEMENT, 5));
}

}  // namespace
