// The generator step and the unit draws, against values computed by hand
// from the seed 1000.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sampling/draws/units.h"
#include "sampling/sampling.h"
#include "stream.h"

namespace {

TEST(Generator, OneStepFrom1000) {
    uint64_t seed = 1000;
    double u = sample_unit_uniform(&seed);
    EXPECT_EQ(seed, 1082124401135u);
    EXPECT_EQ(u, 1082124401135.0 * 0x1p-64);
}

// The branch-free conversion must be the correctly rounded one for every
// word; these are the words where a wrong split or a double rounding shows.
TEST(Generator, WordConversionMatchesTheRoundedCast) {
    const uint64_t two53 = uint64_t{1} << 53, two63 = uint64_t{1} << 63;
    const std::vector<uint64_t> words = {
        0,
        1,
        2,
        0xFFFFFFFFu,
        0x100000000u,
        0x123456789ABCDEF0u,
        two53 - 1,
        two53,
        two53 + 1 /* tie, to even */,
        two53 + 3 /* tie, up */,
        two63 - 1,
        two63,
        two63 + 1,
        two63 + 1024,         // exact tie at ulp 2048: rounds down to even
        two63 + 1025,         // just past the tie: rounds up
        two63 + 3072,         // exact tie: rounds up to even
        ~uint64_t{0} - 1023,  // 2^64 - 1024, a tie: rounds up to 2^64
        ~uint64_t{0} - 2047,  // 2^64 - 2048, exact
        ~uint64_t{0},
    };
    // The unit value: the cast's double times 2^-64, by its own split.
    const auto unit_agrees = [](uint64_t w) {
        return stream::bits(sampling::core::unit_from_word(w)) ==
               stream::bits(static_cast<double>(w) * 0x1p-64);
    };
    for (uint64_t w : words) {
        EXPECT_EQ(stream::bits(sampling::core::word_to_double(w)), stream::bits(static_cast<double>(w)))
            << std::hex << w;
        if (w != 0) {
            EXPECT_TRUE(unit_agrees(w)) << std::hex << w;
        }
    }
    for (int shift = 0; shift < 64; ++shift)  // one bit, and every bit below it, at each place
        for (uint64_t w : {uint64_t{1} << shift, (uint64_t{1} << shift) | ((uint64_t{1} << shift) - 1)})
            EXPECT_TRUE(unit_agrees(w)) << std::hex << w;
    uint64_t s = 12345;
    for (int i = 0; i < 1000000; ++i) {
        uint64_t w = sampling::core::xorshift64(&s);
        ASSERT_EQ(sampling::core::word_to_double(w), static_cast<double>(w)) << std::hex << w;
        ASSERT_TRUE(unit_agrees(w)) << std::hex << w;
    }
}

TEST(Generator, UnitUniformRange) {
    uint64_t seed = stream::state_before(1);
    EXPECT_EQ(sample_unit_uniform(&seed), 0x1p-64);
    seed = stream::state_before(~uint64_t{0});
    EXPECT_EQ(sample_unit_uniform(&seed), 1.0);
}

// The library's own log and sin give this value on every IEEE-754 machine
// (glibc 2.36 on x86-64 gives it too, so it holds with SAMPLING_SYSTEM_MATH
// there).
TEST(Generator, UnitNormalFrom1000) {
    uint64_t seed = 1000;
    EXPECT_EQ(sample_unit_normal(&seed), -0.13852916946524624);
    EXPECT_EQ(seed, stream::advanced(1000, 2));
}

TEST(Generator, MillionUniformsFrom1000) {
    uint64_t seed = 1000;
    std::vector<double> u(1000000);
    for (double &x : u) x = sample_unit_uniform(&seed);
    EXPECT_EQ(seed, 1495382425452842782u);
    EXPECT_EQ(array_mean(u.data(), 1000000), 0.4998418311612577);
    EXPECT_EQ(array_std(u.data(), 1000000), 0.2886083936479049);
}

TEST(Generator, ZeroStateDrawsAsTheReplacementConstant) {
    uint64_t zero = 0, replaced = SAMPLING_ZERO_STATE_REPLACEMENT;
    EXPECT_EQ(sample_unit_uniform(&zero), sample_unit_uniform(&replaced));
    EXPECT_EQ(zero, replaced);
    EXPECT_NE(zero, 0u);

    zero = 0;
    double z = sample_unit_normal(&zero);
    EXPECT_TRUE(std::isfinite(z));

    zero = 0;
    double g = sample_gamma(2.5, &zero);  // would never finish on a fixed point
    EXPECT_TRUE(std::isfinite(g));
    EXPECT_GT(g, 0.0);
}

}  // namespace
