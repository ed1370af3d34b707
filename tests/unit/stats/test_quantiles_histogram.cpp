// Quantiles against a sorted reference, and the histogram's edge rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sampling/sampling.h"
#include "stream.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The linear method on a sorted copy, as a reader would write it.
double reference_quantile(std::vector<double> sorted, double p) {
    // The vector arrives by value, so sorting here leaves the caller's data in its own order.
    std::sort(sorted.begin(), sorted.end());
    // The position runs from 0 at p = 0 to size - 1 at p = 1. The data must not be empty, as
    // size() - 1 would wrap round. For {9, -3} and p = 0.25, h is 0.25, so j = 0, g = 0.25 and the
    // result is -3 + 0.25 * 12 = 0.
    const double h = static_cast<double>(sorted.size() - 1) * p;
    const auto j = static_cast<size_t>(std::floor(h));
    const double g = h - static_cast<double>(j);
    // A whole position returns its element directly. At p = 1 this matters, since j is then the
    // last index and sorted[j + 1] would lie past the end.
    return g == 0.0 ? sorted[j] : sorted[j] + g * (sorted[j + 1] - sorted[j]);
}

std::vector<double> drawn(int n, uint64_t seed) {
    std::vector<double> a(static_cast<size_t>(n));
    // The sampler gets the address of the by-value seed, so whatever it does to the state ends
    // with this call.
    for (double &x : a) x = sample_normal(10, 3, &seed);
    return a;
}

TEST(Quantiles, MatchASortedReference) {
    struct row {
        std::string name;
        std::vector<double> data;
        std::vector<double> p;
    };
    // The list is out of order and repeats 0.3, so results must follow the order given. With 1001
    // values, 1e-9 gives a position of about 1e-6, a tiny fraction just above the minimum.
    const std::vector<double> spread = {0, 0.05, 0.5, 0.95, 1, 0.3, 0.3, 0.999, 1e-9};
    std::vector<double> ties(1001);
    // 1001 is 7 * 143, so each of 0 to 6 occurs 143 times and most neighbours in sorted order are
    // equal.
    for (size_t i = 0; i < ties.size(); ++i) ties[i] = static_cast<double>(i % 7);
    const std::vector<row> table = {
        {"n = 1", {4.5}, {0, 0.5, 1}},
        {"n = 2", {9, -3}, {0, 0.25, 0.5, 1}},
        {"ties", ties, spread},
        {"all equal", std::vector<double>(50, 2.5), spread},
        {"drawn, unsorted and repeated p",
         drawn(100001, 7),
         {0.95, 0.05, 0.5, 0.05, 0.95, 0.5, 0.25, 0.75, 1, 0}},
        {"drawn, many p in order", drawn(20000, 8),
         [] {
             std::vector<double> p;
             for (int i = 0; i <= 200; ++i) p.push_back(i / 200.0);
             return p;
         }()},
        {"already sorted",
         [] {
             std::vector<double> a(5000);
             // Steps of 0.5 keep the arithmetic exact: the median lies at position 2499.5, halfway
             // between 1249.5 and 1250, which is 1249.75.
             for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<double>(i) * 0.5;
             return a;
         }(),
         spread},
    };
    for (const row &r : table) {
        // The call may reorder its array, so it works on a copy and r.data stays intact for the
        // reference.
        std::vector<double> a = r.data, out(r.p.size());
        array_quantiles(a.data(), static_cast<int>(a.size()), r.p.data(), static_cast<int>(r.p.size()),
                        out.data());
        // EXPECT_EQ allows no tolerance, so the library's interpolation has to round exactly as
        // the reference does.
        for (size_t i = 0; i < r.p.size(); ++i)
            EXPECT_EQ(out[i], reference_quantile(r.data, r.p[i])) << r.name << " p=" << r.p[i];
        std::vector<double> sorted_in = r.data, sorted_out = a;
        std::sort(sorted_in.begin(), sorted_in.end());
        std::sort(sorted_out.begin(), sorted_out.end());
        EXPECT_EQ(sorted_out, sorted_in) << r.name << ": reordering must keep every value";
    }
}

TEST(Quantiles, MinimumAndMaximumAtZeroAndOne) {
    std::vector<double> a = drawn(12345, 3);
    const double lo = *std::min_element(a.begin(), a.end()), hi = *std::max_element(a.begin(), a.end());
    // The larger probability comes first, which shows that out follows the order of p and not
    // ascending order.
    const double p[] = {1, 0};
    double out[2];
    array_quantiles(a.data(), 12345, p, 2, out);
    EXPECT_EQ(out[0], hi);
    EXPECT_EQ(out[1], lo);
}

TEST(Quantiles, NaNAndInfinities) {
    struct row {
        std::string name;
        std::vector<double> data;
        std::vector<double> p;
        std::vector<double> expected;  // NaN compares by isnan
    };
    // The expected values are written out because the plain formula fails here. Between -inf and 1
    // it would compute -inf + 0.5 * inf, which is NaN, where -inf is wanted; between two equal
    // infinities the difference itself is NaN. A bad p spoils only its own slot: in the second row
    // 0.5 still gives 2.
    const std::vector<row> table = {
        {"NaN in the data: all NaN", {1, 2, nan, 4}, {0, 0.5, 1}, {nan, nan, nan}},
        {"p out of range or NaN", {1, 2, 3}, {-0.1, 1.5, nan, 0.5}, {nan, nan, nan, 2}},
        {"-inf to a finite value", {-inf, 1}, {0, 0.5, 1}, {-inf, -inf, 1}},
        {"a finite value to +inf", {1, inf}, {0.5, 1}, {inf, inf}},
        {"+inf to +inf", {inf, inf, 0}, {0.75, 1}, {inf, inf}},
        {"-inf to -inf", {-inf, -inf, 0}, {0.25, 0}, {-inf, -inf}},
        {"-inf to +inf: no value", {-inf, inf}, {0.5, 0, 1}, {nan, -inf, inf}},
    };
    for (const row &r : table) {
        std::vector<double> a = r.data, out(r.p.size());
        array_quantiles(a.data(), static_cast<int>(a.size()), r.p.data(), static_cast<int>(r.p.size()),
                        out.data());
        for (size_t i = 0; i < out.size(); ++i) {
            // NaN is unequal even to itself, so EXPECT_EQ could not confirm it.
            if (std::isnan(r.expected[i]))
                EXPECT_TRUE(std::isnan(out[i])) << r.name << " p=" << r.p[i] << " gave " << out[i];
            else
                EXPECT_EQ(out[i], r.expected[i]) << r.name << " p=" << r.p[i];
        }
    }
    // With a NaN the array is left as it was.
    std::vector<double> a = {5, 1, nan, 3};
    const double p = 0.5;
    double out;
    array_quantiles(a.data(), 4, &p, 1, &out);
    // The 5 is the largest finite value and stands first, so an ascending reorder would move it.
    EXPECT_EQ(stream::bits(a[0]), stream::bits(5.0));
    EXPECT_EQ(a[3], 3.0);
}

TEST(Quantiles, NothingToReadGivesNaN) {
    const double p[] = {0.5, 0.1};
    double out[2] = {7, 7}, a[1] = {1};
    array_quantiles(a, 0, p, 2, out);
    EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[1]));
    // Resetting to 7 keeps the NaNs of the previous call from satisfying the next check.
    out[0] = out[1] = 7;
    array_quantiles(nullptr, 5, p, 2, out);
    EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[1]));
    out[0] = 7;
    array_quantiles(a, 1, p, 0, out);  // k = 0: nothing written
    EXPECT_EQ(out[0], 7.0);
    array_quantiles(a, 1, p, 2, nullptr);  // no out: nothing done
}

// out may be the probabilities themselves: each is read before its quantile
// is written, in batches of 64 too (other overlaps: test_bad_inputs.cpp).
TEST(Quantiles, MayReplaceTheirProbabilities) {
    std::vector<double> data(1000), p(150);
    // 7919 shares no factor with 1000, so this is a shuffle of 0 to 999 with each value once.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<double>((i * 7919) % 1000);
    // 37 and 150 share no factor either, so p takes each of 0/149 to 149/149 once, out of order.
    // 150 entries fill two batches of 64 and part of a third.
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<double>((i * 37) % 150) / 149.0;
    // The first call uses a copy and a separate output, so the second starts from the same data
    // order and untouched probabilities.
    std::vector<double> copy = data, expected(p.size());
    ASSERT_EQ(array_quantiles(copy.data(), 1000, p.data(), 150, expected.data()), SAMPLING_OK);
    ASSERT_EQ(array_quantiles(data.data(), 1000, p.data(), 150, p.data()), SAMPLING_OK);
    EXPECT_EQ(p, expected);
}

// ---- Histogram -------------------------------------------------------------------

TEST(Histogram, EdgesOutsideAndNaN) {
    // Four bins of width 0.5 over [1, 3]: edges 1, 1.5, 2, 2.5, 3.
    const std::vector<double> data = {1.0,    1.4999, 1.5,  2.0, 2.5, 2.9999, 3.0,  // on and near each edge
                                      0.9999, 3.0001, -inf, inf, nan};              // left out
    // The nonzero start values show that the call overwrites the counts and does not add to them.
    uint64_t counts[4] = {9, 9, 9, 9}, left_out = 99;
    ASSERT_EQ(array_histogram(data.data(), static_cast<int>(data.size()), 1, 3, 4, counts, &left_out),
              SAMPLING_OK);
    // A value on an inner edge belongs to the bin above it, but the last bin also takes its upper
    // edge: 2.5, 2.9999 and 3.0 make its three.
    EXPECT_EQ(std::vector<uint64_t>(counts, counts + 4), (std::vector<uint64_t>{2, 1, 1, 3}));
    EXPECT_EQ(left_out, 5u);
    // Four bins have five edges, so index 4 is valid and gives the upper bound.
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(array_histogram_edge(1, 3, 4, i), 1 + 0.5 * i);
    for (int i : {-1, 5}) EXPECT_TRUE(std::isnan(array_histogram_edge(1, 3, 4, i))) << i;
    EXPECT_TRUE(std::isnan(array_histogram_edge(1, 3, 0, 0)));
}

// Each value lands in the bin its printed edges say, even where the scaled
// offset rounds the other way (edges that are not binary fractions).
TEST(Histogram, BinsAgreeWithEdges) {
    const double low = 0.1, high = 0.7;
    const int bins = 3;
    std::vector<double> data;
    for (int i = 0; i <= bins; ++i) {
        const double e = array_histogram_edge(low, high, bins, i);
        // Each edge goes in with its nearest doubles on both sides, where an error of one rounding
        // step would change the bin.
        data.insert(data.end(), {std::nextafter(e, -inf), e, std::nextafter(e, inf)});
    }
    std::vector<uint64_t> counts(bins);
    uint64_t left_out = 0;
    ASSERT_EQ(array_histogram(data.data(), static_cast<int>(data.size()), low, high, bins, counts.data(),
                              &left_out),
              SAMPLING_OK);
    std::vector<uint64_t> expected(bins, 0);
    uint64_t outside = 0;
    for (double x : data) {
        if (x < low || x > high) {
            ++outside;
            continue;
        }
        // The search starts at the top bin and steps down while x is below the bin's lower edge,
        // so x equal to high stays in the last bin.
        int b = bins - 1;
        while (b > 0 && x < array_histogram_edge(low, high, bins, b)) --b;
        ++expected[static_cast<size_t>(b)];
    }
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(left_out, outside);
    // Of the twelve values, just the one below low and the one above high fall outside.
    EXPECT_EQ(left_out, 2u);
}

TEST(Histogram, BadInputWritesNothing) {
    struct bad {
        std::string name;
        int expected;
        int n, bins;
        double low, high;
        bool null_array, null_counts;
    };
    // Each row breaks one condition and keeps the other arguments valid, so the code returned can
    // be tied to that condition. In the last row both bounds are finite, but their difference,
    // 3.4e308, exceeds the largest double.
    const std::vector<bad> table = {
        {"negative n", SAMPLING_ERROR_COUNT, -1, 4, 0, 1, false, false},
        {"no bins", SAMPLING_ERROR_COUNT, 3, 0, 0, 1, false, false},
        {"null counts", SAMPLING_ERROR_NULL, 3, 4, 0, 1, false, true},
        {"null array", SAMPLING_ERROR_NULL, 3, 4, 0, 1, true, false},
        {"low = high", SAMPLING_ERROR_BOUNDS, 3, 4, 1, 1, false, false},
        {"low > high", SAMPLING_ERROR_BOUNDS, 3, 4, 2, 1, false, false},
        {"NaN bound", SAMPLING_ERROR_BOUNDS, 3, 4, nan, 1, false, false},
        {"infinite bound", SAMPLING_ERROR_BOUNDS, 3, 4, 0, inf, false, false},
        {"width overflows", SAMPLING_ERROR_BOUNDS, 3, 4, -1.7e308, 1.7e308, false, false},
    };
    const double data[3] = {0.1, 0.5, 0.9};
    for (const bad &b : table) {
        // The sevens are refilled for each row, so a write by one bad call cannot be hidden by
        // another.
        uint64_t counts[4] = {7, 7, 7, 7}, left_out = 7;
        EXPECT_EQ(array_histogram(b.null_array ? nullptr : data, b.n, b.low, b.high, b.bins,
                                  b.null_counts ? nullptr : counts, &left_out),
                  b.expected)
            << b.name;
        EXPECT_EQ(std::vector<uint64_t>(counts, counts + 4), std::vector<uint64_t>(4, 7)) << b.name;
        EXPECT_EQ(left_out, 7u) << b.name;
    }
    uint64_t counts[2] = {7, 7};
    // A null array is accepted when n is 0, unlike the row with n = 3, and left_out may be null.
    // The counts are still cleared.
    EXPECT_EQ(array_histogram(nullptr, 0, 0, 1, 2, counts, nullptr), SAMPLING_OK);  // nothing to count
    EXPECT_EQ(counts[0] + counts[1], 0u);
}

}  // namespace
