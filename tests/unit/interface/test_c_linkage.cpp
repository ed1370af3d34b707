/*
 * Calls a function compiled as C through an extern "C" declaration and checks the state, draws and
 * mean it writes back.
 */
#include <gtest/gtest.h>

#include <cstdint>

extern "C" int c_linkage_smoke(uint64_t *state_after, double *uniform, double *mixture, double *mean);

TEST(CLinkage, CallsFromC) {
    uint64_t state = 0;
    double uniform = 0, mixture = 0, mean = 0;
    EXPECT_EQ(c_linkage_smoke(&state, &uniform, &mixture, &mean), 1);
    EXPECT_EQ(state, 1082124401135u);
    EXPECT_EQ(uniform, 1082124401135.0 * 0x1p-64);
    EXPECT_GT(mixture, 0.0);
    EXPECT_EQ(mean, 2.0);
}
