// The self-test's judge, its expected moments, its report queue and the
// start of its plan.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "sampling/sampling.h"
#include "selfcheck/report_queue.h"
#include "selfcheck/selfcheck.h"

namespace {

std::string report(const std::vector<double> &values, double expected_mean, double expected_std,
                   double tolerance) {
    // The judge prints its verdict instead of returning it, so the capture must be open before the
    // call.
    testing::internal::CaptureStdout();
    test_array_expectations(
        {values.data(), static_cast<int>(values.size()), "t", expected_mean, expected_std, tolerance});
    // Moves what stdio still buffers into the capture before it is read.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

struct Verdict {
    const char *name;
    std::vector<double> values;
    double expected_mean, expected_std;
    // Compared as exact text, which pins the sign and the divisor: the relative delta is taken
    // over the measured value, 1 / 101 = 0.009901 and -3 / 2 = -1.5.
    const char *printed;
};

TEST(Judge, PrintsTheVerdicts) {
    const std::vector<Verdict> table = {
        {"absolute deviation within the bound",
         {0.004},
         0,
         0,
         "[x] Mean test for t PASSED\n[x] Std test for t PASSED\n\n"},
        {"relative deviation within the bound",
         {100.4},
         100,
         0,
         "[x] Mean test for t PASSED\n[x] Std test for t PASSED\n\n"},
        {"both beyond the bound",
         {101},
         100,
         0,
         "[-] Mean test for t NOT passed.\n"
         "Mean of t: 101.000000, vs expected mean: 100.000000\n"
         "delta: 1.000000, relative delta: 0.009901\n"
         "[x] Std test for t PASSED\n\n"},
        {"0/0 is a pass", {0}, 0, 0, "[x] Mean test for t PASSED\n[x] Std test for t PASSED\n\n"},
        {"std judged after a failed mean, sign kept",
         {1, 3},
         5,
         2,
         "[-] Mean test for t NOT passed.\n"
         "Mean of t: 2.000000, vs expected mean: 5.000000\n"
         "delta: -3.000000, relative delta: -1.500000\n"
         "[-] Std test for t NOT passed.\n"
         "Std of t: 1.000000, vs expected std: 2.000000\n"
         "delta: -1.000000, relative delta: -1.000000\n\n"},
    };
    // With the bound at 0.005, either deviation within it is enough: 0.004 against 0 passes on the
    // absolute one although its relative one is 1, and 100.4 against 100 passes on 0.4 / 100.4 =
    // 0.00398.
    for (const auto &v : table)
        EXPECT_EQ(report(v.values, v.expected_mean, v.expected_std, 0.005), v.printed) << v.name;
}

TEST(ExpectedMoments, PerCheck) {
    moments u = uniform_moments(-10, 10);
    EXPECT_EQ(u.mean, 0.0);
    // Width over sqrt(12), compared exactly, so the rounding of the product counts too.
    EXPECT_EQ(u.std, 0.28867513459481287 * 20);
    // Both bounds are 0.005 of the width: 20 gives 0.1 and 2000000 gives 10000.
    EXPECT_EQ(uniform_tolerance(-10, 10), 0.1);
    EXPECT_EQ(uniform_tolerance(-1000000, 1000000), 10000.0);  // wide intervals get a wide bound

    moments ln = lognormal_moments(0, 1);
    EXPECT_DOUBLE_EQ(ln.mean, std::exp(0.5));
    EXPECT_DOUBLE_EQ(ln.std, std::sqrt((std::exp(1.0) - 1.0) * std::exp(1.0)));

    // The interval check works on single-precision logarithms.
    moments to = to_moments(10, 10000);
    double lo = static_cast<double>(std::log(10.0f)), hi = static_cast<double>(std::log(10000.0f));
    // The divisor is twice the normal 95% quantile, so the ends are the 5% and 95% points: sigma
    // is about 2.100 and mu about 5.756.
    double sigma = (hi - lo) / 3.2897072539029444, mu = (lo + hi) * 0.5;
    EXPECT_EQ(to.mean, std::exp(sigma * sigma * 0.5 + mu));
    // Shows that single precision changes the logarithm here; otherwise the exact comparison above
    // could not tell the two apart.
    EXPECT_NE(lo, std::log(10.0));
    EXPECT_NEAR(to.mean, 2867.11, 0.01);  // geometric mean 316.2 times exp(sigma^2 / 2)

    moments b = beta_moments(2, 3);
    EXPECT_DOUBLE_EQ(b.mean, 0.4);
    // The variance is 2 * 3 / (5 * 5 * 6) = 0.04.
    EXPECT_DOUBLE_EQ(b.std, 0.2);
}

TEST(Checks, IntervalCheckLabelAndSteps) {
    uint64_t seed = 1000, expected = 1000;
    // Advances a twin state by ten million normal draws; the values are dropped, as only the final
    // state is compared.
    for (int i = 0; i < 10000000; ++i) sample_unit_normal(&expected);
    testing::internal::CaptureStdout();
    test_to(10, 10000, &seed);
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, out.find('\n')), "[x] Mean test for to(10.000000, 10000.000000) PASSED");
    EXPECT_EQ(out.substr(out.size() - 2), "\n\n");
    EXPECT_EQ(seed, expected);  // two steps a draw, nothing for the label or the moments
}

// Jobs of one and of two stages, some holding an array: the second stages
// run in the order posted, each after its own first stage, and the posting
// thread never holds more arrays than the queue's stages plus the one it
// fills; with or without the workers.
TEST(ReportQueue, RunsTheStagesInOrderWithFewArrays) {
    for (const bool background : {true, false}) {
        std::mutex m;
        std::vector<int> firsts, seconds;
        std::atomic<int> arrays{0}, most{0};
        {
            // Declared after the mutex, lists and counters that its jobs hold by reference, so it
            // is destroyed before them.
            report_queue queue(background);
            // Not called again below, so the limit on arrays has to come from post itself.
            EXPECT_FALSE(queue.wait_for_an_array());
            for (int k = 0; k < 200; ++k) {
                const bool array = k % 4 != 3;  // every fourth job a heading
                // Counted before posting, hence the one extra array in the limit; only this thread
                // writes the maximum, so a separate load and store are enough.
                if (array) most = std::max(most.load(), ++arrays);
                // k and array are captured by value because the job may run after the loop has
                // moved on.
                auto second = [&, k, array] {
                    std::lock_guard lock(m);
                    seconds.push_back(k);
                    const bool first_ran = array ? std::count(firsts.begin(), firsts.end(), k) == 1 : true;
                    EXPECT_TRUE(first_ran) << k;
                    // An array counts as held until its second stage is done.
                    if (array) --arrays;
                };
                if (!array) {
                    queue.post(second, false);
                    continue;
                }
                queue.post(
                    [&, k] {
                        std::lock_guard lock(m);
                        firsts.push_back(k);
                    },
                    second, true);
            }
            // The lists are read below without the lock, so all stages must have finished by then.
            queue.finish();
        }
        std::vector<int> posted(200);
        for (int k = 0; k < 200; ++k) posted[static_cast<size_t>(k)] = k;
        EXPECT_EQ(seconds, posted) << background;
        // 200 jobs less the 50 headings, which have no first stage.
        EXPECT_EQ(firsts.size(), 150u);
        EXPECT_TRUE(std::is_sorted(firsts.begin(), firsts.end()));
        EXPECT_LE(most.load(), report_queue::most_array_jobs + 1);
        EXPECT_EQ(arrays.load(), 0);
    }
}

TEST(Plan, DrawOrderAfterTheFirstGroup) {
    uint64_t seed = 1000;
    testing::internal::CaptureStdout();
    test_unit_uniform(&seed);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[x] Mean test for unit uniform PASSED\n[x] Std test for unit uniform PASSED\n\n");
    // Pins how far the first group moves the state; one draw more or less would also shift the two
    // values below.
    EXPECT_EQ(seed, 1495382425452842782u);
    EXPECT_EQ(sample_uniform(-10, 10, &seed), -3.935114276292034);
    EXPECT_EQ(sample_uniform(-10, 10, &seed), 4.287410610579194);
}

}  // namespace
