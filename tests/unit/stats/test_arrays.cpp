// Array statistics: one accumulator in index order, population divisor, and
// the results for empty and negative counts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sampling/sampling.h"
#include "stream.h"

namespace {

TEST(Arrays, SumMeanStd) {
    const std::vector<double> abc = {1, 2, 3};
    EXPECT_EQ(array_sum(abc.data(), 3), 6.0);
    EXPECT_EQ(array_mean(abc.data(), 3), 2.0);

    const std::vector<double> pop = {2, 4, 4, 4, 5, 5, 7, 9};
    EXPECT_EQ(array_std(pop.data(), 8), 2.0);  // divisor n; n - 1 would not give 2

    const double one = 42.5;
    EXPECT_EQ(array_std(&one, 1), 0.0);

    const std::vector<double> cancel = {1e16, 1, -1e16};  // index order loses the 1
    EXPECT_EQ(array_sum(cancel.data(), 3), 0.0);
}

TEST(Arrays, EmptyAndNegativeCounts) {
    const double unread[1] = {std::nan("")};  // never read: any read would show as NaN
    EXPECT_EQ(stream::bits(array_sum(unread, 0)), stream::bits(0.0));
    EXPECT_TRUE(std::isnan(array_mean(unread, 0)));
    EXPECT_TRUE(std::isnan(array_std(unread, 0)));
    for (int n : {-1, -7}) {
        EXPECT_EQ(stream::bits(array_sum(unread, n)), stream::bits(0.0));
        EXPECT_EQ(stream::bits(array_mean(unread, n)), stream::bits(-0.0));
        EXPECT_EQ(stream::bits(array_std(unread, n)), stream::bits(-0.0));
    }
}

// The std around a known mean must be array_std bit for bit: the self-test
// relies on it to skip a pass.
TEST(Arrays, StdAboutTheMean) {
    std::vector<double> a(100003);
    uint64_t seed = 7;
    for (double &x : a) x = sample_lognormal(0, 3, &seed);  // heavy tail: rounding matters
    const int n = static_cast<int>(a.size());
    EXPECT_EQ(stream::bits(array_std_about(a.data(), n, array_mean(a.data(), n))),
              stream::bits(array_std(a.data(), n)));
    EXPECT_TRUE(std::isnan(array_std_about(a.data(), 0, 1.0)));
    EXPECT_EQ(stream::bits(array_std_about(a.data(), -2, 1.0)), stream::bits(-0.0));
}

TEST(Arrays, Cumsum) {
    const std::vector<double> src = {1, 2, 3};
    std::vector<double> dst(3, std::nan(""));
    array_cumsum(src.data(), dst.data(), 3);
    EXPECT_EQ(dst, (std::vector<double>{1, 3, 6}));

    std::vector<double> in_place = src;
    array_cumsum(in_place.data(), in_place.data(), 3);
    EXPECT_EQ(in_place, (std::vector<double>{1, 3, 6}));

    for (int n : {0, -1}) {
        double untouched[1] = {7.0};
        array_cumsum(nullptr, untouched, n);
        EXPECT_EQ(untouched[0], 7.0) << n;
    }
}

}  // namespace
