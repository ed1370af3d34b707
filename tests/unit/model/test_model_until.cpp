// Runs that stop when precise enough: the count they stop at and their
// outcomes are one run's, whatever the thread count, and a target that is
// not met is never reported as met.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "sampling/sampling.h"
#include "stream.h"

namespace {

// A skewed outcome from two labels.
double skewed(void *, sample_simulation *sim) {
    return sample_to(400, 1500, sample_input(sim, 0)) *
           sample_normal_from_90_ci(80, 120, sample_input(sim, 1));
}

// Six values, so the order statistics tie, at the edges of the windows the
// checks use among them.
double die(void *, sample_simulation *sim) {
    return std::floor(sample_unit_uniform(sample_input(sim, 0)) * 6);
}
// Now and then an infinite outcome.
double sometimes_infinite(void *, sample_simulation *sim) {
    const double u = sample_unit_uniform(sample_input(sim, 2));
    return u < 0.02 ? std::numeric_limits<double>::infinity() : sample_lognormal(0, 1, sample_input(sim, 0));
}

int calls_seen = 0;
double counted(void *context, sample_simulation *sim) {
    ++calls_seen;
    return skewed(context, sim);
}
double nan_after_a_while(void *, sample_simulation *sim) {
    const double u = sample_unit_uniform(sample_input(sim, 0));
    return u < 0.001 ? std::numeric_limits<double>::quiet_NaN() : u;
}
double bad_label(void *, sample_simulation *sim) { return sample_unit_uniform(sample_input(sim, 9999)); }

sample_precision mean_within(double half, bool relative) {
    return {SAMPLING_WATCH_MEAN, 0, 0.95, half, relative};
}
sample_precision quantile_within(double p, double half, bool relative) {
    return {SAMPLING_WATCH_QUANTILE, p, 0.95, half, relative};
}

// Whether the first n outcomes meet the target, by the public intervals.
bool met(const sample_precision &t, std::vector<double> x) {
    const int n = static_cast<int>(x.size());
    double low, high, estimate;
    if (t.watch == SAMPLING_WATCH_MEAN) {
        if (array_mean_interval(x.data(), n, t.confidence, &low, &high) != SAMPLING_OK) return false;
        estimate = array_mean(x.data(), n);
    } else {
        if (array_quantile_interval(x.data(), n, t.p, t.confidence, &low, &high, nullptr) != SAMPLING_OK)
            return false;
        array_quantiles(x.data(), n, &t.p, 1, &estimate);
    }
    return (high - low) / 2 <= (t.relative ? t.half_width * std::fabs(estimate) : t.half_width);
}

TEST(ModelUntil, StopsAtTheFirstCheckpointThatMeetsTheTarget) {
    struct row {
        std::string name;
        input_model_fn model;
        sample_precision target;
        int start, limit;
    };
    const std::vector<row> table = {
        {"mean to 1%", skewed, mean_within(0.01, true), 100, 1 << 20},
        {"mean to +-500", skewed, mean_within(500, false), 1000, 1 << 20},
        {"P95 to 2%", skewed, quantile_within(0.95, 0.02, true), 64, 1 << 20},
        {"median to +-300", skewed, quantile_within(0.5, 300, false), 1000, 1 << 20},
        {"P95 met on the first check", skewed, quantile_within(0.95, 1e9, false), 5000, 1 << 20},
        {"P30 of a die, ties", die, quantile_within(0.3, 0.2, false), 10, 1 << 20},
        {"median with infinite outcomes", sometimes_infinite, quantile_within(0.5, 0.02, true), 10, 1 << 20},
    };
    for (const row &r : table) {
        std::vector<double> first(static_cast<size_t>(r.limit));
        int done = -1;
        ASSERT_EQ(
            sample_model_until(r.model, nullptr, 2026, &r.target, r.start, r.limit, first.data(), &done, 1),
            SAMPLING_OK)
            << r.name;
        // A checkpoint: start times a power of two.
        int at = r.start;
        while (at < done) at *= 2;
        ASSERT_EQ(at, done) << r.name;
        first.resize(static_cast<size_t>(done));
        EXPECT_TRUE(met(r.target, first)) << r.name;
        for (int earlier = r.start; earlier < done; earlier *= 2)
            EXPECT_FALSE(met(r.target, std::vector<double>(first.begin(), first.begin() + earlier)))
                << r.name << " at " << earlier;
        // One run of that size, and the same for every thread count.
        std::vector<double> one(static_cast<size_t>(done));
        ASSERT_EQ(sample_model_inputs(r.model, nullptr, 2026, 0, one.data(), done, 0), SAMPLING_OK);
        for (size_t i = 0; i < one.size(); ++i)
            ASSERT_EQ(stream::bits(first[i]), stream::bits(one[i])) << r.name;
        for (int threads : {3, 0}) {
            std::vector<double> other(static_cast<size_t>(r.limit));
            int other_done = -1;
            ASSERT_EQ(sample_model_until(r.model, nullptr, 2026, &r.target, r.start, r.limit, other.data(),
                                         &other_done, threads),
                      SAMPLING_OK);
            ASSERT_EQ(other_done, done) << r.name << " threads " << threads;
            for (size_t i = 0; i < first.size(); ++i)
                ASSERT_EQ(stream::bits(other[i]), stream::bits(first[i])) << r.name;
        }
    }
}

// Two planned inputs and some arithmetic to make a simulation cost about a
// microsecond, so that the runs of a few thousand wake helpers and the
// checks overlap the next range.  The context, when set, is a simulation
// index from which the outcomes are NaN, or whose label is bad.
struct fault {
    uint64_t from;
    bool bad_label;
};
double planned(void *context, sample_simulation *sim) {
    static const sampling_dist cost = dist_lognormal(1.0, 0.5), rate = dist_normal(10.0, 2.0);
    double x = sample_input_dist(sim, 0, &cost) * sample_input_dist(sim, 1, &rate);
    uint64_t *s = sample_input(sim, 2);
    double u = sample_unit_uniform(s);
    for (int i = 0; i < 40; ++i) u = std::sqrt(u + sample_unit_uniform(s));
    x += 1e-3 * u;
    const auto *f = static_cast<const fault *>(context);
    if (f != nullptr &&
        static_cast<uint64_t>(sample_unit_uniform(sample_input(sim, 3)) * 1e9) % 4096 >= f->from) {
        if (f->bad_label) return sample_unit_uniform(sample_input(sim, 99999));
        return std::numeric_limits<double>::quiet_NaN();
    }
    return x;
}

// What the run until precise gives, from one run of `limit` simulations and
// the public intervals at each checked count: the status and *done.
std::pair<int, int> expected_stop(const sample_precision &t, const std::vector<double> &all, int start,
                                  int limit) {
    for (int n = start;; n = std::min(2 * n, limit)) {
        const std::vector<double> first(all.begin(), all.begin() + n);
        bool has_nan = false;
        for (double x : first) has_nan = has_nan || std::isnan(x);
        if (has_nan) return {SAMPLING_ERROR_NAN, n};
        if (met(t, first)) return {SAMPLING_OK, n};
        if (n == limit) return {SAMPLING_NOT_PRECISE, n};
    }
}

// The stop, the status and every outcome kept equal the loop of the public
// intervals over one run, for every plan, with and without a correlation,
// over hundreds of seeds and 1, 2, 3 and every thread: the checks made
// while the next range already runs change nothing.
TEST(ModelUntil, StopsWhereTheChecksOfOneRunSay) {
    const uint32_t labels[] = {0, 1};
    const double rank[] = {1.0, 0.6, 0.6, 1.0};
    sample_correlation *correlation = nullptr;
    ASSERT_EQ(sample_correlation_create(2, labels, rank, &correlation), SAMPLING_OK);
    struct config {
        int plan;
        const sample_correlation *correlation;
    };
    const config configs[] = {{SAMPLING_PLAN_RANDOM, nullptr},    {SAMPLING_PLAN_LATIN, nullptr},
                              {SAMPLING_PLAN_SOBOL, nullptr},     {SAMPLING_PLAN_RANDOM, correlation},
                              {SAMPLING_PLAN_LATIN, correlation}, {SAMPLING_PLAN_SOBOL, correlation}};
    const sample_precision targets[] = {mean_within(0.1, true), quantile_within(0.9, 0.15, true),
                                        quantile_within(0.5, 3.0, false), mean_within(0.01, true)};
    const int start = 32, limit = 3000;  // the last step capped
    std::set<int> stops_seen;
    for (uint64_t seed = 0; seed < 200; ++seed) {
        const config &c = configs[seed % 6];
        sample_run run;
        sample_run_init(&run);
        run.model = planned;
        run.seed = seed;
        run.plan = c.plan;
        run.plan_size = 50;
        run.correlation = c.correlation;
        std::vector<double> all(limit);
        ASSERT_EQ(sample_run_model(&run, all.data(), limit), SAMPLING_OK);
        const sample_precision &t = targets[seed % 4];
        const auto [status, stop] = expected_stop(t, all, start, limit);
        stops_seen.insert(status == SAMPLING_OK ? stop : -stop);
        for (int threads : {1, 2, 3, 0}) {
            run.threads = threads;
            std::vector<double> out(limit + 1, -1.0);
            int done = -1;
            ASSERT_EQ(sample_run_until(&run, &t, start, limit, out.data(), &done), status)
                << "seed " << seed << " threads " << threads;
            ASSERT_EQ(done, stop) << "seed " << seed << " threads " << threads;
            ASSERT_EQ(std::memcmp(out.data(), all.data(), sizeof(double) * static_cast<size_t>(done)), 0)
                << "seed " << seed << " threads " << threads;
            ASSERT_EQ(out[limit], -1.0) << "wrote past the limit";
        }
    }
    sample_correlation_free(correlation);
    EXPECT_GE(stops_seen.size(), 4u) << "stops at several counts, and at the limit, are tried";
    EXPECT_EQ(stops_seen.count(-limit), 1u) << "a target not met is tried";
}

// Now and then (one in 200000) a NaN.
double rarely_nan(void *, sample_simulation *sim) {
    const double u = sample_unit_uniform(sample_input(sim, 0));
    return u < 5e-6 ? std::numeric_limits<double>::quiet_NaN() : sample_lognormal(0, 1, sample_input(sim, 1));
}

// A quantile's checks at counts large enough for their window's pass to be
// spread over the pool in blocks (the counts 20000 times a power of 2, and
// the capped last one, end inside a block): the stop, the status and every
// outcome kept are one run's and the public intervals' on 1, 2, 3 and every
// thread, with ties at the window's edges and with a NaN met in a block.
TEST(ModelUntil, QuantileChecksSpreadOverThePoolSayWhatOneRunSays) {
    struct row {
        std::string name;
        input_model_fn model;
        sample_precision target;
    };
    const std::vector<row> table = {
        {"P95 to 0.6%", skewed, quantile_within(0.95, 0.006, true)},
        {"median to 0.3%", skewed, quantile_within(0.5, 0.003, true)},
        {"P30 of a die, ties", die, quantile_within(0.3, 0.2, false)},
        {"median, a NaN now and then", rarely_nan, quantile_within(0.5, 1e-4, true)},
    };
    const int start = 20000, limit = 330000;
    std::set<int> stops_seen;
    for (const row &r : table) {
        for (uint64_t seed = 0; seed < 12; ++seed) {
            std::vector<double> all(limit);
            ASSERT_EQ(sample_model_inputs(r.model, nullptr, seed, 0, all.data(), limit, 0), SAMPLING_OK);
            const auto [status, stop] = expected_stop(r.target, all, start, limit);
            stops_seen.insert(status == SAMPLING_OK ? stop : -stop);
            for (int threads : {1, 2, 3, 0}) {
                std::vector<double> out(limit);
                int done = -1;
                ASSERT_EQ(sample_model_until(r.model, nullptr, seed, &r.target, start, limit, out.data(),
                                             &done, threads),
                          status)
                    << r.name << " seed " << seed << " threads " << threads;
                ASSERT_EQ(done, stop) << r.name << " seed " << seed << " threads " << threads;
                ASSERT_EQ(std::memcmp(out.data(), all.data(), sizeof(double) * static_cast<size_t>(done)), 0)
                    << r.name << " seed " << seed << " threads " << threads;
            }
        }
    }
    EXPECT_GE(stops_seen.size(), 4u) << "stops at several counts past the pool's threshold";
}

// A fault in the range run while the stopping check is made does not count:
// the status is the check's.  One in the range the run goes on to is the
// run's, at the count today's loop would meet it.
TEST(ModelUntil, FaultsPastTheStopDoNotCount) {
    struct row {
        std::string name;
        fault f;
        sample_precision target;
        int expected;
    };
    // About one simulation in 4096 / (4096 - from) has the fault.
    const std::vector<row> table = {
        {"NaN now and then, a loose target", {4090, false}, mean_within(0.5, true), SAMPLING_OK},
        {"a bad label now and then, a loose target",
         {4090, true},
         quantile_within(0.5, 0.5, true),
         SAMPLING_OK},
        {"NaN now and then, a tight target", {4090, false}, mean_within(1e-6, true), SAMPLING_ERROR_NAN},
        {"a bad label now and then, a tight target",
         {4090, true},
         quantile_within(0.5, 1e-6, true),
         SAMPLING_ERROR_LABEL},
    };
    for (const row &r : table) {
        for (uint64_t seed = 0; seed < 100; ++seed) {
            sample_run run;
            sample_run_init(&run);
            run.model = planned;
            run.context = const_cast<fault *>(&r.f);
            run.seed = seed;
            std::vector<double> all(4096);
            sample_run_model(&run, all.data(), 4096);
            for (int threads : {1, 3, 0}) {
                run.threads = threads;
                std::vector<double> out(4096);
                int done = -1;
                const int status = sample_run_until(&run, &r.target, 256, 4096, out.data(), &done);
                // The first checked count whose outcomes hold a fault: the
                // loose target stops at 256 whatever comes after.
                int n = 256;
                while (n < 4096 && !std::isnan(array_sum(all.data(), n))) n *= 2;
                if (r.expected == SAMPLING_OK && n > 256) n = 256;
                const bool faulty = std::isnan(array_sum(all.data(), n));
                const int fault_code = r.f.bad_label ? SAMPLING_ERROR_LABEL : SAMPLING_ERROR_NAN;
                ASSERT_EQ(status, faulty                      ? fault_code
                                  : r.expected == SAMPLING_OK ? SAMPLING_OK
                                                              : SAMPLING_NOT_PRECISE)
                    << r.name << " seed " << seed << " threads " << threads;
                ASSERT_EQ(done, n) << r.name << " seed " << seed << " threads " << threads;
                ASSERT_EQ(std::memcmp(out.data(), all.data(), sizeof(double) * static_cast<size_t>(done)), 0)
                    << r.name << " seed " << seed << " threads " << threads;
            }
        }
    }
}

TEST(ModelUntil, ATargetNotMetRunsToTheLimitAndSaysSo) {
    const sample_precision tight = quantile_within(0.95, 1e-9, true);
    const int limit = 1000;  // not start times a power of two: the last step is capped
    std::vector<double> out(limit + 1, -1.0), one(static_cast<size_t>(limit));
    int done = 0;
    EXPECT_EQ(sample_model_until(skewed, nullptr, 7, &tight, 100, limit, out.data(), &done, 2),
              SAMPLING_NOT_PRECISE);
    EXPECT_EQ(done, limit);
    EXPECT_EQ(out.back(), -1.0) << "wrote past the limit";
    ASSERT_EQ(sample_model_inputs(skewed, nullptr, 7, 0, one.data(), limit, 1), SAMPLING_OK);
    for (size_t i = 0; i < one.size(); ++i) ASSERT_EQ(stream::bits(out[i]), stream::bits(one[i])) << i;
    // start = limit: one run, one check.
    EXPECT_EQ(sample_model_until(skewed, nullptr, 7, &tight, 10, 10, out.data(), &done, 2),
              SAMPLING_NOT_PRECISE);
    EXPECT_EQ(done, 10);
}

TEST(ModelUntil, RunsThatGoWrongStopWithTheirCode) {
    std::vector<double> out(1 << 16);
    int done = 0;
    const sample_precision t = mean_within(1e-6, true);
    EXPECT_EQ(sample_model_until(nan_after_a_while, nullptr, 3, &t, 100, 1 << 16, out.data(), &done, 2),
              SAMPLING_ERROR_NAN);
    EXPECT_GT(done, 0);
    EXPECT_TRUE(std::isnan(array_sum(out.data(), done)));
    EXPECT_EQ(sample_model_until(bad_label, nullptr, 3, &t, 100, 1 << 16, out.data(), &done, 2),
              SAMPLING_ERROR_LABEL);
    EXPECT_EQ(done, 100);
}

TEST(ModelUntil, BadTargetsRunNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct row {
        std::string name;
        int expected;
        sample_precision target;
        int start, limit;
    };
    const std::vector<row> table = {
        {"unknown watch", SAMPLING_ERROR_RANGE, {7, 0.5, 0.95, 0.01, 1}, 10, 100},
        {"p above 1", SAMPLING_ERROR_RANGE, quantile_within(1.5, 0.01, true), 10, 100},
        {"p NaN", SAMPLING_ERROR_RANGE, quantile_within(nan, 0.01, true), 10, 100},
        {"confidence 1", SAMPLING_ERROR_RANGE, {SAMPLING_WATCH_MEAN, 0, 1.0, 0.01, 1}, 10, 100},
        {"confidence 0", SAMPLING_ERROR_RANGE, {SAMPLING_WATCH_MEAN, 0, 0.0, 0.01, 1}, 10, 100},
        {"width 0", SAMPLING_ERROR_RANGE, mean_within(0, true), 10, 100},
        {"width NaN", SAMPLING_ERROR_RANGE, mean_within(nan, false), 10, 100},
        {"start 0", SAMPLING_ERROR_COUNT, mean_within(0.01, true), 0, 100},
        {"start past the limit", SAMPLING_ERROR_COUNT, mean_within(0.01, true), 200, 100},
    };
    std::vector<double> out(200, -1.0);
    for (const row &r : table) {
        calls_seen = 0;
        int done = -1;
        EXPECT_EQ(sample_model_until(counted, nullptr, 1, &r.target, r.start, r.limit, out.data(), &done, 2),
                  r.expected)
            << r.name;
        EXPECT_EQ(done, 0) << r.name;
        EXPECT_EQ(calls_seen, 0) << r.name;
    }
    const sample_precision t = mean_within(0.01, true);
    int done = -1;
    EXPECT_EQ(sample_model_until(nullptr, nullptr, 1, &t, 10, 100, out.data(), &done, 2),
              SAMPLING_ERROR_NULL);
    EXPECT_EQ(sample_model_until(counted, nullptr, 1, nullptr, 10, 100, out.data(), &done, 2),
              SAMPLING_ERROR_NULL);
    EXPECT_EQ(sample_model_until(counted, nullptr, 1, &t, 10, 100, nullptr, &done, 2), SAMPLING_ERROR_NULL);
    EXPECT_EQ(sample_model_until(counted, nullptr, 1, &t, 10, 100, out.data(), nullptr, 2),
              SAMPLING_ERROR_NULL);
    EXPECT_EQ(calls_seen, 0);
    EXPECT_EQ(out, std::vector<double>(200, -1.0));
}

}  // namespace
