// The normal quantile against high-precision values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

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

}  // namespace
