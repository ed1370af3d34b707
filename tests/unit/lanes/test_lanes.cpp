// The lane fills: every path this build and this CPU have gives, bit for
// bit, the values and the final state of the plain loop of single draws,
// and judges the gamma family's candidates as one at a time does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "lane_cases.h"
#include "sampling/math/draw_math.h"

namespace {

using namespace lane_cases;

TEST(Lanes, ScalarAndBasePathsAreAlwaysThere) {
    EXPECT_NE(sampling::detail::lane_fill_of(lane_path::scalar), nullptr);
    EXPECT_NE(sampling::detail::lane_fill_of(lane_path::base), nullptr);
    EXPECT_NE(sampling::detail::lane_fill_of(sampling::detail::chosen_lane_path()), nullptr);
}

TEST(Lanes, EveryPathEqualsTheSingleDraws) {
    for (lane_path path : available_paths())
        for (const lane_case &c : cases)
            for (int n : sizes)
                for (uint64_t seed : seeds) EXPECT_EQ(mismatch(path, c.request, n, seed, c.name), "");
}

// Many seeds at the edges of the rounds: eight lanes of 8 draws (64) are the
// shortest round of the widest path, eight of 1024 the longest; what is left
// is drawn one at a time.
TEST(Lanes, EveryPathEqualsTheSingleDrawsOverManySeeds) {
    const int edges[] = {63, 64, 65, 127, 4096 + 7, 8191, 8192, 8193};
    for (uint64_t k = 0; k < 300; ++k) {
        const uint64_t seed = 0x9E3779B97F4A7C15u * (k + 1);
        const int n = edges[k % std::size(edges)];
        for (lane_path path : available_paths())
            for (const lane_case &c : cases) ASSERT_EQ(mismatch(path, c.request, n, seed, c.name), "");
    }
}

// The gamma family's candidates on every path against one at a time; the
// fills' tests hold one at a time to the single draws (every gamma and beta
// fill on several threads equals them).
TEST(Lanes, EveryPathJudgesCandidatesAsOneAtATime) {
    for (lane_path path : available_paths())
        for (const candidate_case &c : candidate_cases)
            for (int count : candidate_counts)
                for (uint64_t seed : seeds) EXPECT_EQ(candidate_mismatch(path, c, count, seed), "");
}

// The boost's power on every path against the scalar pow, at uniforms of
// the stream and at the edges (1, the smallest unit, subnormal and special
// inputs), for powers whose results stay normal, underflow or overflow.
TEST(Lanes, EveryPathRaisesToAPowerAsTheScalarPow) {
    std::vector<double> x = {1.0, 0x1p-64, 0.5,  0x1.fffffffffffffp-1, 0x1p-1074, 0x1p-1022, 0.0, -0.0,
                             2.0, inf,     -1.0, lane_cases::nan};
    uint64_t s = 2026;
    for (int i = 0; i < 3000; ++i) x.push_back(sample_unit_uniform(&s));
    for (double y : {2.0, 1.0 / 0.3, 1.0, 1000.0, 1e300, 0.5, -2.0, 0.0, inf, lane_cases::nan})
        for (lane_path path : available_paths()) {
            std::vector<double> got = x;
            sampling::detail::lane_power_of(path)(got.data(), static_cast<int>(got.size()), y);
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ(stream::bits(got[i]), stream::bits(sampling::math::draw_pow(x[i], y)))
                    << sampling::detail::lane_path_name(path) << ": " << x[i] << "^" << y;
        }
}

// Words that only a crafted state gives: an angle below 2^-26, where sin
// returns its argument (u2 = 2^-64), and u1 = 1, where the radius is -0.
// Each is placed well inside a lane other than the first, once in the first
// vector of a pair of vectors and once in the second.
TEST(Lanes, RareUnitsInsideALane) {
    struct rare {
        const char *name;
        uint64_t unit;  // 1 for u1, 2 for u2
        uint64_t word;
        double largest;  // the unit normal there is at most this in magnitude
    };
    const rare rares[] = {{"tiny angle", 2, 1, 1e-17}, {"u1 = 1", 1, ~uint64_t{0}, 0.0}};
    const int n = 4099;
    for (const rare &w : rares)
        for (int at : {1500, 3300})
            for (lane_draw d : {lane_draw::unit_normal, lane_draw::normal, lane_draw::lognormal}) {
                const lane_request r{d, 0.0, 1.0};
                // The state `m` steps before the one that gives the word.
                const uint64_t m = steps_per_draw(r) * at + w.unit - 1;
                uint64_t seed = stream::state_before(w.word);
                sample_jump(~uint64_t{0} - m, &seed);  // m steps back: the period is 2^64 - 1
                uint64_t there = seed;
                sample_jump(2 * static_cast<uint64_t>(at), &there);
                ASSERT_LE(std::fabs(sample_unit_normal(&there)), w.largest) << w.name;
                for (lane_path path : available_paths()) EXPECT_EQ(mismatch(path, r, n, seed, w.name), "");
            }
}

}  // namespace
