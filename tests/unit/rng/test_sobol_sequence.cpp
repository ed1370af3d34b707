// The Sobol' sequence: its unscrambled points against SciPy's, and its
// scrambled coordinates' balance, open interval, fixed bits and independence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "sampling/rng/sobol_sequence.h"

namespace {

using sampling::detail::sobol_coordinate;
using sampling::detail::sobol_dimensions;
using sampling::detail::sobol_point;

// From SciPy 1.10: qmc.Sobol(4096, scramble=False, bits=32).random(16).
struct first_points {
    uint32_t dimension;
    double x[16];
};
constexpr first_points first_point_cases[] = {
    {0, {0, .5, .75, .25, .375, .875, .625, .125, .1875, .6875, .9375, .4375, .3125, .8125, .5625, .0625}},
    {1, {0, .5, .25, .75, .375, .875, .125, .625, .3125, .8125, .0625, .5625, .1875, .6875, .4375, .9375}},
    {2, {0, .5, .25, .75, .625, .125, .875, .375, .9375, .4375, .6875, .1875, .3125, .8125, .0625, .5625}},
    {3, {0, .5, .25, .75, .875, .375, .625, .125, .4375, .9375, .1875, .6875, .5625, .0625, .8125, .3125}},
    {4, {0, .5, .75, .25, .375, .875, .625, .125, .5625, .0625, .3125, .8125, .9375, .4375, .1875, .6875}},
    {5, {0, .5, .75, .25, .125, .625, .875, .375, .3125, .8125, .5625, .0625, .4375, .9375, .6875, .1875}},
    {6, {0, .5, .25, .75, .375, .875, .125, .625, .4375, .9375, .1875, .6875, .0625, .5625, .3125, .8125}},
    {7, {0, .5, .75, .25, .875, .375, .125, .625, .9375, .4375, .1875, .6875, .0625, .5625, .8125, .3125}},
    {8, {0, .5, .75, .25, .875, .375, .125, .625, .9375, .4375, .1875, .6875, .0625, .5625, .8125, .3125}},
    {1000, {0, .5, .25, .75, .875, .375, .625, .125, .8125, .3125, .5625, .0625, .1875, .6875, .4375, .9375}},
    {4095, {0, .5, .25, .75, .375, .875, .125, .625, .6875, .1875, .9375, .4375, .8125, .3125, .5625, .0625}},
};

TEST(SobolSequence, FirstPointsAreSciPys) {
    for (const first_points &c : first_point_cases)
        for (uint32_t i = 0; i < 16; ++i)
            EXPECT_EQ(sobol_point(c.dimension, i) * 0x1p-32, c.x[i]) << c.dimension << ", " << i;
}

// Points far along, where the last direction numbers count (the gray code of
// 0xAAAAAAAA sets all 32 bits, that of 0xFFFFFFFF the last alone): from the
// same SciPy generator (of 9 or 4096 dimensions) moved by fast_forward and
// read by random(1), times 2^32.
struct far_point {
    uint32_t dimension, index, x;
};
constexpr far_point far_point_cases[] = {
    {0, 123456789, 0xf9d46f20},  {1, 123456789, 0xcadcd1a0},  {8, 123456789, 0xa43f45a0},
    {0, 0x7FFFFFFF, 0x2},        {1, 0x7FFFFFFF, 0xaaaaaaaa}, {2, 0x7FFFFFFF, 0x8e00eeee},
    {7, 0x7FFFFFFF, 0xcc95a082}, {0, 0xAAAAAAAA, 0xffffffff}, {2, 0xAAAAAAAA, 0x4f00ffff},
    {3, 0xAAAAAAAA, 0x300cff8d}, {4, 0xAAAAAAAA, 0x50050093}, {5, 0xAAAAAAAA, 0xc0111111},
    {6, 0xAAAAAAAA, 0x4070ccdd}, {8, 0xAAAAAAAA, 0x87f305cf}, {0, 0xFFFFFFFF, 0x1},
    {1, 0xFFFFFFFF, 0xffffffff}, {2, 0xFFFFFFFF, 0xc5005555}, {4, 0xFFFFFFFF, 0xb00ddb9d},
    {7, 0xFFFFFFFF, 0x87639641}, {8, 0xFFFFFFFF, 0x84350611}, {1000, 0xAAAA, 0x7fa90000},
    {4095, 0xAAAA, 0x96b70000},  {1000, 0xFFFF, 0xbb7f0000},  {4095, 0xFFFF, 0x200d0000},
};

TEST(SobolSequence, FarPointsAreSciPys) {
    for (const far_point &c : far_point_cases)
        EXPECT_EQ(sobol_point(c.dimension, c.index), c.x) << c.dimension << ", " << c.index;
}

TEST(SobolSequence, DimensionsPastTheTableGiveZeroAndNaN) {
    for (uint32_t d : {sobol_dimensions, sobol_dimensions + 1, UINT32_MAX}) {
        EXPECT_EQ(sobol_point(d, 12345), 0u) << d;
        EXPECT_TRUE(std::isnan(sobol_coordinate(2026, d, 12345))) << d;
    }
}

constexpr uint64_t seeds[] = {0, 1, 2026, UINT64_MAX};
constexpr uint32_t dimensions[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 100, 1000, 4095};

// Starts of runs of 2^m points: 0, an odd multiple of 2^m and the last run.
std::vector<uint32_t> run_starts(int m) {
    const uint64_t run = uint64_t{1} << m;
    return {0, static_cast<uint32_t>(run * 12345 % (uint64_t{1} << 32)),
            static_cast<uint32_t>((uint64_t{1} << 32) - run)};
}

// The cell of x among 2^bits equal cells of (0, 1).
uint32_t cell(double x, int bits) { return static_cast<uint32_t>(std::ldexp(x, bits)); }

// The scramble keeps every dyadic interval's points together, so 2^m points
// from a multiple of 2^m put one point in each of 2^m equal cells.
TEST(SobolSequence, ScrambledRunsOfTwoToTheMAreBalanced) {
    for (uint64_t seed : seeds)
        for (uint32_t d : dimensions)
            for (int m = 1; m <= 10; ++m)
                for (uint32_t start : run_starts(m)) {
                    std::vector<int> count(size_t{1} << m);
                    for (uint32_t i = 0; i < count.size(); ++i)
                        ++count[cell(sobol_coordinate(seed, d, start + i), m)];
                    for (size_t k = 0; k < count.size(); ++k)
                        ASSERT_EQ(count[k], 1) << "seed " << seed << ", dimension " << d << ", m " << m
                                               << ", start " << start << ", cell " << k;
                }
    // And deeper: 2^16 points of two dimensions.
    for (uint32_t d : {1u, 4095u}) {
        std::vector<int> count(size_t{1} << 16);
        for (uint32_t i = 0; i < count.size(); ++i) ++count[cell(sobol_coordinate(2026, d, i), 16)];
        for (size_t k = 0; k < count.size(); ++k) ASSERT_EQ(count[k], 1) << d << ", cell " << k;
    }
}

// Dimensions 0 and 1 are a (0, 2)-sequence: 2^m points from a multiple of
// 2^m put one point in each box of 2^-a by 2^-(m - a), for every a, and the
// scramble keeps that.
TEST(SobolSequence, ScrambledRunsFillTheElementaryIntervalsOfTheFirstPair) {
    for (uint64_t seed : seeds)
        for (int m = 1; m <= 10; ++m)
            for (uint32_t start : run_starts(m))
                for (int a = 0; a <= m; ++a) {
                    std::vector<int> count(size_t{1} << m);
                    for (uint32_t j = 0; j < count.size(); ++j) {
                        const uint32_t i = start + j;
                        ++count[cell(sobol_coordinate(seed, 0, i), a) << (m - a) |
                                cell(sobol_coordinate(seed, 1, i), m - a)];
                    }
                    for (size_t k = 0; k < count.size(); ++k)
                        ASSERT_EQ(count[k], 1)
                            << "seed " << seed << ", m " << m << ", a " << a << ", start " << start;
                }
}

// Every coordinate is an odd multiple of 2^-53, so never 0 or 1: at the
// first and last indices, and at 0 for every dimension (whose unscrambled
// point is 0).
TEST(SobolSequence, CoordinatesAreOddMultiplesOfTwoToTheMinus53) {
    auto check = [](uint64_t seed, uint32_t d, uint32_t i) {
        const double x = sobol_coordinate(seed, d, i), scaled = std::ldexp(x, 53);
        ASSERT_TRUE(x > 0 && x < 1) << seed << ", " << d << ", " << i << ": " << x;
        ASSERT_EQ(std::fmod(scaled, 2.0), 1.0) << seed << ", " << d << ", " << i << ": " << x;
    };
    for (uint64_t seed : seeds) {
        for (uint32_t d : dimensions)
            for (uint32_t i : {0u, 1u, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) check(seed, d, i);
        for (uint32_t d = 0; d < sobol_dimensions; ++d) check(seed, d, 0);
    }
}

// The same (seed, dimension, index) gives the same bits on every machine.
TEST(SobolSequence, CoordinatesKeepTheirBits) {
    struct pinned {
        uint64_t seed;
        uint32_t dimension, index;
        double x;
    };
    constexpr pinned cases[] = {
        {2026, 0, 0, 0x1.e39bcf36c8f0ep-2},          {2026, 1, 1, 0x1.8746147d49c21p-1},
        {0, 5, 12345, 0x1.8f52a63bce149p-1},         {UINT64_MAX, 4095, 0xFFFFFFFF, 0x1.8d414b16addd8p-4},
        {1, 1000, 0x80000000, 0x1.20973f6acebdep-2},
    };
    for (const pinned &c : cases)
        EXPECT_EQ(sobol_coordinate(c.seed, c.dimension, c.index), c.x) << c.seed << ", " << c.dimension;
}

// Nearby and far-apart seeds scramble every point differently.
TEST(SobolSequence, DifferentSeedsGiveDifferentScrambles) {
    const std::pair<uint64_t, uint64_t> pairs[] = {{0, 1}, {1, 2}, {2026, 2027}, {0, uint64_t{1} << 63}};
    for (const auto &p : pairs)
        for (uint32_t d : {0u, 1u, 4095u})
            for (uint32_t i = 0; i < 64; ++i)
                EXPECT_NE(sobol_coordinate(p.first, d, i), sobol_coordinate(p.second, d, i))
                    << p.first << " vs " << p.second << ", dimension " << d << ", index " << i;
}

// Over 2^16 consecutive seeds, a point's coordinates in two dimensions, or
// in one dimension under two consecutive seeds, fall in the 16 x 16 cells
// of the unit square evenly (chi-square, 255 degrees of freedom).  Keys of
// nearby dimensions made from related inputs failed this: the first digits
// of dimensions 5 and 7 gave 537.
TEST(SobolSequence, ScramblesAreIndependentAcrossDimensionsAndSeeds) {
    struct pairing {
        uint32_t first_dimension, second_dimension, index;
        uint64_t seed_offset;
    };
    constexpr pairing cases[] = {{5, 7, 0, 0},       {5, 6, 12345, 0}, {0, 1, 0xFFFFFFFF, 0},
                                 {4094, 4095, 7, 0}, {3, 3, 7, 1},     {3, 3, 0, 2}};
    constexpr int seed_count = 1 << 16;
    for (const pairing &c : cases) {
        std::vector<int> count(256);
        for (uint64_t s = 0; s < seed_count; ++s)
            ++count[cell(sobol_coordinate(s, c.first_dimension, c.index), 4) << 4 |
                    cell(sobol_coordinate(s + c.seed_offset, c.second_dimension, c.index), 4)];
        const double expected = seed_count / 256.0;
        double chi_square = 0;
        for (int k : count) chi_square += (k - expected) * (k - expected) / expected;
        EXPECT_LT(chi_square, 350) << c.first_dimension << ", " << c.second_dimension << ", seeds +"
                                   << c.seed_offset;
    }
}

}  // namespace
