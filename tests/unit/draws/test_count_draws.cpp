// The Poisson and binomial samplers from the inside (sampling/draws/counts.h): their
// log probabilities against values computed to 50 digits, the transformed
// rejection's hat and squeeze against those probabilities, and the steps a
// draw takes on each side of the switch from inversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sampling/draws/counts.h"
#include "sampling/sampling.h"
#include "stream.h"

namespace {

namespace core = sampling::core;

struct Probability {
    double k, n, p;   // for the Poisson: n is the mean and p unused
    double expected;  // ln P(K = k), from mpmath at 50 digits (loggamma, log1p), rounded
};

// The rows around 2^52 are where ln k! formed whole would be off by tens:
// its last bit there is 32.  The others cross the table's end (30/31) and
// the deviance's two forms, from small counts to large.
TEST(Counts, PoissonLogProbabilities) {
    const std::vector<Probability> table = {
        {0, 10, 0, -10.0},
        {10, 10, 0, -2.078561643135058455},
        {16, 10, 0, -3.830498618175941859},
        {1, 12.5, 0, -9.974271355691744560},
        {15, 10.5, 0, -3.128642526388726260},
        {16, 10.5, 0, -3.549855991465029810},
        {30, 25, 0, -3.091961602784141909},
        {31, 25, 0, -3.307072982401087406},
        {35, 30, 0, -3.094267245511654344},
        {36, 30, 0, -3.276588802305608970},
        {80, 70, 0, -3.793504921744985019},
        {81, 70, 0, -3.939458834368064795},
        {500, 480, 0, -4.437406509187777860},
        {501, 480, 0, -4.480226506370706046},
        {900, 1000, 0, -9.495764415411939212},
        {500, 1000, 0, -157.4528189690875584},
        {3, 1e-3, 0, -22.51602530617446609},
        {100, 1e4, 0, -9442.705338357945217},
        {10003162, 1e7, 0, -9.478003959607136439},
        {0x1p52, 0x1p52, 0, -18.94076522776325081},
        {0x1p52 + 0x1p27, 0x1p52, 0, -20.94076522279619715},
        {0x1p52 - 0x1p28, 0x1p52, 0, -26.94076535690665167},
    };
    for (const auto &r : table) {
        const double got = core::log_poisson_pmf(r.k, r.n);
        EXPECT_NEAR(got, r.expected, 2e-15 * std::max(1.0, std::fabs(r.expected)))
            << r.k << " of mean " << r.n;
    }
}

TEST(Counts, BinomialLogProbabilities) {
    const std::vector<Probability> table = {
        {0, 1e15, 1e-14, -10.00000000000004999},  // n ln(1 - p), p far below 1's last bit
        {10, 1e15, 1e-14, -2.078561643135053455},
        {0, 20, 0.3, -7.133498878774647261},
        {5, 20, 0.3, -1.721134846580118125},
        {20, 20, 0.3, -24.07945608651872059},
        {1, 2, 0.5, -0.6931471805599453094},
        {40, 100, 0.5, -4.524155638860027414},
        {3, 1000, 0.01, -4.907191539191111567},
        {300, 1000, 0.3, -3.592805790518698118},
        {500, 1000, 0.5, -3.679918992094129342},
        {0x1p52, 0x1p53, 0.5, -18.59419163748327816},
        {0x1p52 + 0x1p26, 0x1p53, 0.5, -19.59419163748327809},
        {0x1p52 - 0x1p27, 0x1p53, 0.25, -1295604726841789.874},
    };
    for (const auto &r : table) {
        const double got = core::log_binomial_pmf(r.k, core::binomial_setup(r.n, r.p));
        EXPECT_NEAR(got, r.expected, 2e-15 * std::max(1.0, std::fabs(r.expected)))
            << r.k << " of " << r.n << " at " << r.p;
    }
}

// Stirling's error from k - 1 to k is (k - 1/2) ln(k / (k - 1)) - 1, which
// is the series sum over j >= 2 of (j - 1) / (2 j (j + 1)) k^-j (summed here
// from its small end, without the cancellation of the closed form).  The
// table and the series' terms must follow it across every switch, to a few
// units in the last place of the error itself.
double stirling_step(double k) {
    double sum = 0.0;
    for (int j = 200; j >= 2; --j) sum += (j - 1.0) / (2.0 * j * (j + 1.0)) * std::pow(k, -j);
    return sum;
}

TEST(Counts, StirlingErrorSteps) {
    for (double k = 2; k <= 2000; ++k) {
        const double previous = core::stirling_error(k - 1.0), step = stirling_step(k);
        EXPECT_NEAR(previous - core::stirling_error(k), step, 4 * 0x1p-52 * previous) << k;
    }
}

// ln of the hat's acceptance bound at u: a candidate (u, v) is accepted by
// the log test when ln v is at most this.  Exactness needs it at most 0 (the
// hat covers the distribution) and, where the squeeze accepts at once
// (us >= 0.07, v <= vr), at least ln vr.  PTRS also throws v > us below
// us = 0.013, which needs the bound at most ln us there.
struct HatBounds {
    double most;      // the largest bound seen outside the cut
    double least;     // the smallest bound seen in the squeeze
    double most_cut;  // the largest bound less ln us seen in the cut
};

template <typename LogProbability>
HatBounds hat_bounds(const core::transformed_hat &h, double last, LogProbability log_probability) {
    HatBounds r{-HUGE_VAL, HUGE_VAL, -HUGE_VAL};
    const int grid = 100000;
    for (int i = 0; i < grid; ++i) {
        const double centred = (i + 0.5) / grid - 0.5, us = 0.5 - std::fabs(centred);
        const double k = core::hat_count(h, centred, us);
        const double bound =
            k < 0 || k > last ? -HUGE_VAL : log_probability(k) - core::hat_log_height(h, us, 1.0);
        if (us < 0.013)
            r.most_cut = std::max(r.most_cut, bound - std::log(us));
        else
            r.most = std::max(r.most, bound);
        if (us >= 0.07) r.least = std::min(r.least, bound);
    }
    return r;
}

// Both hats cover their distributions everywhere and both squeezes stay
// inside them.  (PTRS's published constants do not: its hat falls short by
// up to 0.57%, at mean 13.24, and its squeeze reaches 0.55% beyond, at mean
// 29.65; poisson_hat raises the one and lowers the other.)
TEST(Counts, HatsCoverAndSqueezesStayInside) {
    for (double mean : {10.0, 10.5, 12.0, 13.24, 20.0, 29.65, 100.0, 1000.0, 1e7, 0x1p52}) {
        const core::transformed_hat h = core::poisson_hat(mean);
        const HatBounds r =
            hat_bounds(h, HUGE_VAL, [mean](double k) { return core::log_poisson_pmf(k, mean); });
        EXPECT_LE(r.most, 0.0) << "mean " << mean;
        EXPECT_LE(r.most_cut, 0.0) << "mean " << mean;
        EXPECT_GE(r.least, std::log(h.vr)) << "mean " << mean;
    }
    for (auto params : std::vector<std::pair<double, double>>{
             {20, 0.5}, {100, 0.1}, {1000, 0.3}, {1e4, 0.5}, {1e6, 1e-5}, {1e9, 0.5}, {0x1p53, 0.4}}) {
        const core::binomial_params b = core::binomial_setup(params.first, params.second);
        const core::transformed_hat h = core::binomial_hat(b);
        const double log_mode = core::log_binomial_pmf(std::floor((b.n + 1) * b.p), b);
        const HatBounds r =
            hat_bounds(h, b.n, [&b, log_mode](double k) { return core::log_binomial_pmf(k, b) - log_mode; });
        EXPECT_LE(r.most, 0.0) << params.first << ", " << params.second;
        EXPECT_GE(r.least, std::log(h.vr)) << params.first << ", " << params.second;
    }
}

// Steps of one draw, counted by stepping a copy of the state until it meets
// the state the draw left.
uint64_t steps_of(double (*draw)(double, double, uint64_t *), double a, double b, uint64_t *s) {
    uint64_t copy = *s, steps = 0;
    draw(a, b, s);
    while (copy != *s && steps < 10000) sample_unit_uniform(&copy), ++steps;
    return steps;
}

double poisson(double mean, double, uint64_t *s) { return sample_poisson(mean, s); }

// Inversion takes one step a draw; the rejection two a candidate, so an even
// number, and draws above the switch meet both accepted and thrown
// candidates.  Every count is whole, within [0, n] and near the mean.
TEST(Counts, StepsAndRangeOnEachSide) {
    struct Row {
        std::string name;
        double (*draw)(double, double, uint64_t *);
        double a, b, mean, sd;
        bool inversion;
    };
    const std::vector<Row> table = {
        {"poisson 9.99", poisson, 9.99, 0, 9.99, std::sqrt(9.99), true},
        {"poisson 10", poisson, 10, 0, 10, std::sqrt(10), false},
        {"poisson 2^52", poisson, 0x1p52, 0, 0x1p52, 0x1p26, false},
        {"binomial 1000, 0.00999", sample_binomial, 1000, 0.00999, 9.99, std::sqrt(9.89), true},
        {"binomial 1000, 0.99001", sample_binomial, 1000, 0.99001, 990.01, std::sqrt(9.89), true},
        {"binomial 1000, 0.01", sample_binomial, 1000, 0.01, 10, std::sqrt(9.9), false},
        {"binomial 1000, 0.99", sample_binomial, 1000, 0.99, 990, std::sqrt(9.9), false},
        {"binomial 2^53, 0.5", sample_binomial, 0x1p53, 0.5, 0x1p52, 0x1p25 * std::sqrt(2.0), false},
    };
    for (const auto &row : table) {
        uint64_t s = 1000, most = 0;
        for (int i = 0; i < 2000; ++i) {
            uint64_t before = s;
            const double k = row.draw(row.a, row.b, &before);
            const uint64_t steps = steps_of(row.draw, row.a, row.b, &s);
            ASSERT_EQ(before, s);
            most = std::max(most, steps);
            if (row.inversion)
                ASSERT_EQ(steps, 1u) << row.name;
            else
                ASSERT_TRUE(steps >= 2 && steps % 2 == 0) << row.name << ": " << steps;
            const double top = row.draw == poisson ? HUGE_VAL : row.a;
            ASSERT_TRUE(k == std::floor(k) && k >= 0 && k <= top && std::fabs(k - row.mean) < 8 * row.sd)
                << row.name << " gave " << k;
        }
        if (!row.inversion) {
            EXPECT_GE(most, 4u) << row.name << ": no candidate was ever thrown";
        }
    }
}

}  // namespace
