// The normal quantile against high-precision values, the quantile interval's
// ranks against a direct binomial sum and against independent values for
// large n, and the intervals' bad inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sampling/stats/quantile_ranks.h"
#include "sampling/sampling.h"
#include "stream.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// How many doubles lie between a and b (same sign, finite).
int64_t ulps_apart(double a, double b) {
    const auto ia = static_cast<int64_t>(stream::bits(a)), ib = static_cast<int64_t>(stream::bits(b));
    return ia > ib ? ia - ib : ib - ia;
}

// ---- normal_quantile ------------------------------------------------------------

TEST(NormalQuantile, KnownValues) {
    // The quantile of each double p, computed to 160 bits (Newton steps on
    // the normal tail probability with mpmath); the tails go through the log,
    // so a libm other than glibc's may move a result by an ulp.
    struct row {
        double p, x;
    };
    const row table[] = {
        {0x1p-1074, -38.467405617144346251},  // the smallest subnormal
        {1e-300, -37.047096299361199237},
        {1e-100, -21.273453560965324294},
        {1e-20, -9.2623400897984075796},
        {1e-11, -6.7060231554951362961},      // either side of the split at exp(-25)
        {2e-11, -6.6040775904056342776},
        {1e-10, -6.3613409024040561991},
        {0.001, -3.0902323061678135354},
        {0.025, -1.9599639845400542118},
        {0.05, -1.644853626951472688},
        {0.07, -1.4757910281791706856},       // either side of the split at 0.075
        {0.08, -1.4050715603096325447},
        {0.1, -1.2815515655446004353},
        {0.25, -0.6744897501960817432},
        {0.4, -0.25334710313579974132},
        {0.75, 0.6744897501960817432},
        {0.9, 1.2815515655446005935},
        {0.95, 1.6448536269514722843},
        {0.975, 1.9599639845400538556},
        {0.999, 3.0902323061678132778},
        {1 - 0x1p-53, 8.2095361516013868556},  // the largest double below 1
    };
    for (const row &r : table)
        EXPECT_LE(ulps_apart(normal_quantile(r.p), r.x), 2) << "p=" << r.p << " gave " << normal_quantile(r.p);
    // Correctly rounded here, so twice it is two ulps from the constant of
    // the 90%-interval samplers, 3.2897072539029453.
    EXPECT_EQ(2.0 * normal_quantile(0.95), 3.2897072539029444);
}

TEST(NormalQuantile, EdgesAndSymmetry) {
    EXPECT_EQ(normal_quantile(0.0), -inf);
    EXPECT_EQ(normal_quantile(-0.0), -inf);
    EXPECT_EQ(normal_quantile(1.0), inf);
    EXPECT_EQ(stream::bits(normal_quantile(0.5)), stream::bits(0.0));
    for (double p : {nan, -1e-300, -1.0, 1.0 + 0x1p-52, 2.0, inf, -inf})
        EXPECT_TRUE(std::isnan(normal_quantile(p))) << "p=" << p;
    // Where 1 - p is a double the result is the exact mirror, in every range.
    for (double p : {0x1p-1074, 1e-200, 1e-12, 1e-5, 0.01, 0.074, 0.076, 0.2, 0.3, 0.49, 0.5 - 0x1p-54}) {
        const double mirror = 1.0 - p;
        if (1.0 - mirror != p) continue;  // 1 - p not a double: the mirror is another p
        EXPECT_EQ(normal_quantile(mirror), -normal_quantile(p)) << "p=" << p;
    }
    for (double p : {0.6, 0.8, 0.92, 0.93, 0.99, 1 - 1e-9, 1 - 0x1p-40})
        EXPECT_EQ(normal_quantile(1.0 - p), -normal_quantile(p)) << "p=" << p;
}

// ---- array_quantile_interval ----------------------------------------------------

// The values 1..n in a scrambled order, so the interval's ends are its ranks.
std::vector<double> ranks_scrambled(int n) {
    std::vector<double> a(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) a[static_cast<size_t>(i)] = static_cast<double>((i * 7919) % n + 1);
    return a;
}

struct interval {
    int code;
    double low, high, coverage;
};

interval quantile_interval(std::vector<double> a, double p, double confidence) {
    interval r = {-1, 0, 0, 0};
    r.code = array_quantile_interval(a.data(), static_cast<int>(a.size()), p, confidence, &r.low, &r.high,
                                     &r.coverage);
    return r;
}

TEST(QuantileInterval, PublishedCases) {
    // 1..12, the median at 95%: ranks 3 and 10, coverage 3938/4096.
    const interval twelve = quantile_interval(ranks_scrambled(12), 0.5, 0.95);
    EXPECT_EQ(twelve.code, SAMPLING_OK);
    EXPECT_EQ(twelve.low, 3.0);
    EXPECT_EQ(twelve.high, 10.0);
    EXPECT_EQ(twelve.coverage, 3938.0 / 4096.0);
    // n = 100: ranks 40 and 61, coverage 0.9648 (41 and 60 give only 0.9431).
    const interval hundred = quantile_interval(ranks_scrambled(100), 0.5, 0.95);
    EXPECT_EQ(hundred.code, SAMPLING_OK);
    EXPECT_EQ(hundred.low, 40.0);
    EXPECT_EQ(hundred.high, 61.0);
    EXPECT_NEAR(hundred.coverage, 0.96479979978229518405, 1e-16);
}

// P(B <= k) for B ~ Binomial(n, p), summed directly in long double: exact for
// p = 0.5 up to n = 63 (so exact ties are decided exactly), within about
// 1e-18 otherwise.
long double direct_cdf(int n, double p_double, int k) {
    const long double p = static_cast<long double>(p_double);
    long double sum = 0.0L, choose = 1.0L;  // choose = C(n, j)
    for (int j = 0; j <= k && j <= n; ++j) {
        sum += choose * std::pow(p, j) * std::pow(1.0L - p, n - j);
        choose = choose * (n - j) / (j + 1);
    }
    return sum;
}

TEST(QuantileInterval, RanksMatchADirectSum) {
    const int counts[] = {1, 2, 3, 4, 5, 8, 10, 12, 20, 33, 50, 60};
    const double ps[] = {0, 1e-3, 0.01, 0.05, 0.1, 0.25, 0.3, 0.5, 0.75, 0.9, 0.95, 0.99, 1};
    // Dyadic confidences make exact ties at p = 0.5 (n = 2 at 0.5: P(B = 0)
    // is alpha/2; n = 10 at 1 - 2^-9: P(B = 0) is alpha/2).
    const double confidences[] = {0.5, 0.75, 0.8, 0.9, 0.95, 0.99, 0.999, 1 - 0x1p-9};
    for (int n : counts)
        for (double p : ps)
            for (double c : confidences) {
                const long double half = (1.0L - static_cast<long double>(c)) / 2;
                int l = 0, k = 0;
                while (direct_cdf(n, p, l) < half) ++l;
                while (direct_cdf(n, p, k) < 1.0L - half) ++k;
                const int u = k + 1;
                const long double cover = direct_cdf(n, p, u - 1) - (l > 0 ? direct_cdf(n, p, l - 1) : 0.0L);
                const interval got = quantile_interval(ranks_scrambled(n), p, c);
                const std::string row =
                    "n=" + std::to_string(n) + " p=" + std::to_string(p) + " confidence=" + std::to_string(c);
                EXPECT_EQ(got.low, l >= 1 ? l : -inf) << row;
                EXPECT_EQ(got.high, u <= n ? u : inf) << row;
                EXPECT_EQ(got.code, l >= 1 && u <= n ? SAMPLING_OK : SAMPLING_ERROR_TOO_FEW) << row;
                EXPECT_NEAR(got.coverage, static_cast<double>(cover), 1e-15) << row;
                EXPECT_GE(got.coverage, c) << row;
            }
}

TEST(QuantileInterval, RanksForLargeCounts) {
    // Tail sums computed independently to 200 bits (terms from log-gamma at
    // the rank, summed outward with mpmath); up to n = INT_MAX.
    struct row {
        int n;
        double p, confidence;
        int64_t low, high;
        double coverage;
    };
    const row table[] = {
        {10000000, 0.95, 0.95, 9498649, 9501351, 0.95003190931930296294},
        {INT_MAX, 0.5, 0.95, 1073696410, 1073787238, 0.95000354889934878109},
        {INT_MAX, 0.5, 1 - 0x1p-53, 1073549686, 1073933962, 0.99999999999999988898},
        {INT_MAX, 1e-9, 0.95, 0, 6, 0.97750649268073396123},
    };
    for (const row &r : table) {
        const auto got = sampling::detail::binomial_quantile_ranks(r.n, r.p, r.confidence);
        EXPECT_EQ(got.low, r.low) << "n=" << r.n << " p=" << r.p;
        EXPECT_EQ(got.high, r.high) << "n=" << r.n << " p=" << r.p;
        EXPECT_NEAR(got.coverage, r.coverage, 2e-16) << "n=" << r.n << " p=" << r.p;
    }
}

TEST(QuantileInterval, OrderStatisticsOfAnyData) {
    std::vector<double> ties(1001), drawn(20001);
    for (size_t i = 0; i < ties.size(); ++i) ties[i] = static_cast<double>(i % 7);
    uint64_t seed = 11;
    for (double &x : drawn) x = sample_normal(10, 3, &seed);
    std::vector<double> sorted_run(5000);
    for (size_t i = 0; i < sorted_run.size(); ++i) sorted_run[i] = static_cast<double>(i) * 0.5;
    struct row {
        std::string name;
        std::vector<double> data;
    };
    const std::vector<row> table = {
        {"ties", ties},
        {"all equal", std::vector<double>(50, 2.5)},
        {"drawn", drawn},
        {"already sorted", sorted_run},
        {"infinities", {inf, -inf, 3, 1, inf, 2, -inf, 0, 5, 4, inf, -1, 6, 7}},
    };
    for (const row &r : table)
        for (double p : {0.05, 0.5, 0.95})
            for (double c : {0.9, 0.99}) {
                const int n = static_cast<int>(r.data.size());
                const auto ranks = sampling::detail::binomial_quantile_ranks(n, p, c);
                std::vector<double> sorted = r.data, a = r.data;
                std::sort(sorted.begin(), sorted.end());
                double low, high, coverage;
                array_quantile_interval(a.data(), n, p, c, &low, &high, &coverage);
                const std::string name = r.name + " p=" + std::to_string(p) + " c=" + std::to_string(c);
                EXPECT_EQ(low, ranks.low >= 1 ? sorted[static_cast<size_t>(ranks.low - 1)] : -inf) << name;
                EXPECT_EQ(high, ranks.high <= n ? sorted[static_cast<size_t>(ranks.high - 1)] : inf) << name;
                std::sort(a.begin(), a.end());
                EXPECT_EQ(a, sorted) << name << ": reordering must keep every value";
            }
}

TEST(QuantileInterval, RanksThatDoNotExist) {
    struct row {
        std::string name;
        std::vector<double> data;
        double p, confidence;
        double low, high, coverage;
    };
    const std::vector<row> table = {
        {"n = 1, p = 0.99 at 95%: no rank above", {4}, 0.99, 0.95, 4, inf, 0.99},
        {"n = 1, p = 0.01 at 95%: no rank below", {4}, 0.01, 0.95, -inf, 4, 0.99},
        {"n = 1, the median: neither", {4}, 0.5, 0.95, -inf, inf, 1},
        {"p = 0: below the minimum", {3, 1, 2}, 0, 0.9, -inf, 1, 1},
        {"p = 1: above the maximum", {3, 1, 2}, 1, 0.9, 3, inf, 1},
    };
    for (const row &r : table) {
        const interval got = quantile_interval(r.data, r.p, r.confidence);
        EXPECT_EQ(got.code, SAMPLING_ERROR_TOO_FEW) << r.name;
        EXPECT_EQ(got.low, r.low) << r.name;
        EXPECT_EQ(got.high, r.high) << r.name;
        EXPECT_EQ(got.coverage, r.coverage) << r.name;
    }
}

TEST(QuantileInterval, NaNDataAndBadArguments) {
    // A NaN anywhere: all three results NaN, the array as it was.
    std::vector<double> a = {5, 1, nan, 3, 2, 4};
    const std::vector<double> before = a;
    double low = 0, high = 0, coverage = 0;
    EXPECT_EQ(array_quantile_interval(a.data(), 6, 0.5, 0.9, &low, &high, &coverage), SAMPLING_ERROR_NAN);
    EXPECT_TRUE(std::isnan(low) && std::isnan(high) && std::isnan(coverage));
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(stream::bits(a[i]), stream::bits(before[i]));

    // Errors write and reorder nothing; the first that applies is returned.
    std::vector<double> data = {3, 1, 2};
    struct row {
        std::string name;
        double *array;
        int n;
        double p, confidence;
        bool with_low, with_high;
        int code;
    };
    const row table[] = {
        {"n = 0", data.data(), 0, 0.5, 0.9, true, true, SAMPLING_ERROR_COUNT},
        {"n < 0 before null", nullptr, -1, 0.5, 0.9, true, true, SAMPLING_ERROR_COUNT},
        {"null array", nullptr, 3, 0.5, 0.9, true, true, SAMPLING_ERROR_NULL},
        {"null low", data.data(), 3, 0.5, 0.9, false, true, SAMPLING_ERROR_NULL},
        {"null high before a bad p", data.data(), 3, 2, 0.9, true, false, SAMPLING_ERROR_NULL},
        {"p < 0", data.data(), 3, -0.1, 0.9, true, true, SAMPLING_ERROR_RANGE},
        {"p > 1", data.data(), 3, 1.5, 0.9, true, true, SAMPLING_ERROR_RANGE},
        {"p NaN", data.data(), 3, nan, 0.9, true, true, SAMPLING_ERROR_RANGE},
        {"confidence 0", data.data(), 3, 0.5, 0, true, true, SAMPLING_ERROR_RANGE},
        {"confidence 1", data.data(), 3, 0.5, 1, true, true, SAMPLING_ERROR_RANGE},
        {"confidence NaN", data.data(), 3, 0.5, nan, true, true, SAMPLING_ERROR_RANGE},
    };
    for (const row &r : table) {
        low = high = coverage = 7;
        EXPECT_EQ(array_quantile_interval(r.array, r.n, r.p, r.confidence, r.with_low ? &low : nullptr,
                                          r.with_high ? &high : nullptr, &coverage),
                  r.code)
            << r.name;
        EXPECT_TRUE(low == 7 && high == 7 && coverage == 7) << r.name << ": nothing may be written";
        EXPECT_EQ(data, (std::vector<double>{3, 1, 2})) << r.name << ": nothing may be reordered";
    }
    // The coverage is optional.
    EXPECT_EQ(array_quantile_interval(data.data(), 3, 0.5, 0.5, &low, &high, nullptr), SAMPLING_OK);
}

// ---- array_mean_interval --------------------------------------------------------

TEST(MeanInterval, KnownValues) {
    // 1..5: mean 3, s = sqrt(2.5), so the half-width is z * sqrt(0.5).
    struct row {
        double confidence, half;  // z * sqrt(0.5), to 160 bits for alpha = 1 - confidence
    };
    const row table[] = {
        {0.95, 1.3859038243496776766},
        {0.5, 0.47693627620446987338},
        {0.999, 2.3267537655135244939},
    };
    const double a[] = {4, 1, 5, 2, 3};
    for (const row &r : table) {
        double low, high;
        EXPECT_EQ(array_mean_interval(a, 5, r.confidence, &low, &high), SAMPLING_OK);
        EXPECT_NEAR(low, 3 - r.half, 1e-15) << r.confidence;
        EXPECT_NEAR(high, 3 + r.half, 1e-15) << r.confidence;
    }
    // Every confidence below 1 has a finite interval (1 - alpha/2 would
    // round to 1 here).
    double low, high;
    EXPECT_EQ(array_mean_interval(a, 5, 1 - 0x1p-53, &low, &high), SAMPLING_OK);
    EXPECT_TRUE(std::isfinite(low) && std::isfinite(high) && low < 3 && high > 3);
}

TEST(MeanInterval, DocumentedResultsForBadData) {
    struct row {
        std::string name;
        std::vector<double> data;
        int code;
        double low, high;  // NaN compares by isnan
    };
    const std::vector<row> table = {
        {"n = 1: no spread", {2}, SAMPLING_ERROR_TOO_FEW, -inf, inf},
        {"NaN", {1, nan, 3}, SAMPLING_ERROR_NAN, nan, nan},
        {"NaN with n = 1", {nan}, SAMPLING_ERROR_NAN, nan, nan},
        {"an infinity", {1, inf, 3}, SAMPLING_ERROR_NAN, nan, nan},
        {"infinities of both signs", {-inf, inf}, SAMPLING_ERROR_NAN, nan, nan},
        {"the squares overflow", {-1e300, 1e300}, SAMPLING_ERROR_NAN, nan, nan},
        {"all equal: a zero width", {2.5, 2.5, 2.5}, SAMPLING_OK, 2.5, 2.5},
    };
    for (const row &r : table) {
        double low = 7, high = 7;
        EXPECT_EQ(array_mean_interval(r.data.data(), static_cast<int>(r.data.size()), 0.9, &low, &high), r.code)
            << r.name;
        EXPECT_TRUE(std::isnan(r.low) ? std::isnan(low) : low == r.low) << r.name << " low " << low;
        EXPECT_TRUE(std::isnan(r.high) ? std::isnan(high) : high == r.high) << r.name << " high " << high;
    }
    const double a[] = {1, 2};
    double low = 7, high = 7;
    EXPECT_EQ(array_mean_interval(a, 0, 0.9, &low, &high), SAMPLING_ERROR_COUNT);
    EXPECT_EQ(array_mean_interval(nullptr, 2, 0.9, &low, &high), SAMPLING_ERROR_NULL);
    EXPECT_EQ(array_mean_interval(a, 2, 0.9, nullptr, &high), SAMPLING_ERROR_NULL);
    EXPECT_EQ(array_mean_interval(a, 2, 0.9, &low, nullptr), SAMPLING_ERROR_NULL);
    EXPECT_EQ(array_mean_interval(a, 2, 1.0, &low, &high), SAMPLING_ERROR_RANGE);
    EXPECT_EQ(array_mean_interval(a, 2, -0.5, &low, &high), SAMPLING_ERROR_RANGE);
    EXPECT_EQ(array_mean_interval(a, 2, nan, &low, &high), SAMPLING_ERROR_RANGE);
    EXPECT_TRUE(low == 7 && high == 7) << "errors write nothing";
}

}  // namespace
