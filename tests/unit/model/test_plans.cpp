// The plans and the correlation of a described run: what sample_input_dist
// gives each label (the Latin strata, the Sobol' cells, the correlated
// ranks and exact marginals), and that every simulation still depends on
// (seed, index) alone: the same bits for every thread count, split of the
// range and replay of one simulation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sampling/rng/permutation.h"
#include "sampling/sampling.h"

namespace {

constexpr int latin = SAMPLING_PLAN_LATIN, sobol = SAMPLING_PLAN_SOBOL, random_plan = SAMPLING_PLAN_RANDOM;

// A model's labels and their distributions: row[i] is label labels[i]'s
// first value through sample_input_dist, then, when `again` is set, a
// second value of each label after the first ones.
struct label_model {
    std::vector<uint32_t> labels;
    std::vector<sampling_dist> dists;
    bool again = false;
    int width() const { return static_cast<int>(labels.size()) * (again ? 2 : 1); }
};

void draw_labels(void *context, sample_simulation *sim, double *row) {
    const auto *m = static_cast<const label_model *>(context);
    const size_t k = m->labels.size();
    for (size_t i = 0; i < k; ++i) row[i] = sample_input_dist(sim, m->labels[i], &m->dists[i]);
    if (m->again)
        for (size_t i = 0; i < k; ++i) row[k + i] = sample_input_dist(sim, m->labels[i], &m->dists[i]);
}

// The same labels asked for in the reverse order: a correlation's
// coordinates must not depend on it.
void draw_labels_reversed(void *context, sample_simulation *sim, double *row) {
    const auto *m = static_cast<const label_model *>(context);
    for (size_t i = m->labels.size(); i-- > 0;) row[i] = sample_input_dist(sim, m->labels[i], &m->dists[i]);
}

label_model uniforms(std::vector<uint32_t> labels) {
    label_model m;
    m.dists.assign(labels.size(), dist_unit_uniform());
    m.labels = std::move(labels);
    return m;
}

sample_run run_of(const label_model &m, uint64_t seed, int plan, int plan_size,
                  const sample_correlation *correlation = nullptr) {
    sample_run run;
    sample_run_init(&run);
    run.rows_model = draw_labels;
    run.k = m.width();
    run.context = const_cast<label_model *>(&m);
    run.seed = seed;
    run.plan = plan;
    run.plan_size = plan_size;
    run.correlation = correlation;
    return run;
}

std::vector<double> run_rows(sample_run run, uint64_t first, int n, int threads) {
    run.first = first;
    run.threads = threads;
    std::vector<double> out(static_cast<size_t>(n) * static_cast<size_t>(run.k), -1.0);
    EXPECT_EQ(sample_run_model(&run, out.data(), n), SAMPLING_OK);
    return out;
}

bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Column c of n rows of k.
std::vector<double> column(const std::vector<double> &rows, int k, int c) {
    std::vector<double> out;
    for (size_t i = static_cast<size_t>(c); i < rows.size(); i += static_cast<size_t>(k))
        out.push_back(rows[i]);
    return out;
}

// The Kolmogorov-Smirnov distance between a sample and a distribution.
double ks_distance(std::vector<double> x, const sampling_dist &d) {
    std::sort(x.begin(), x.end());
    const double n = static_cast<double>(x.size());
    double worst = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double f = dist_cdf(&d, x[i]);
        worst = std::max({worst, f - static_cast<double>(i) / n, static_cast<double>(i + 1) / n - f});
    }
    return worst;
}

TEST(Plans, ThePermutationIsABijectionForAwkwardSizes) {
    for (uint64_t n : {UINT64_C(1), UINT64_C(2), UINT64_C(3), UINT64_C(1023), UINT64_C(1000003)})
        for (uint64_t key : {UINT64_C(0), UINT64_C(0x9E3779B97F4A7C15), ~UINT64_C(0)}) {
            std::vector<bool> seen(n, false);
            uint64_t fixed = 0;
            for (uint64_t i = 0; i < n; ++i) {
                const uint64_t j = sampling::detail::keyed_permutation(i, n, key);
                ASSERT_LT(j, n) << "n " << n;
                ASSERT_FALSE(seen[j]) << "n " << n << ": " << j << " twice";
                seen[j] = true;
                fixed += j == i;
            }
            // A shuffle, not the identity: about one fixed point is expected.
            if (n > 100) {
                EXPECT_LT(fixed, n / 100) << "n " << n;
            }
        }
}

TEST(Plans, EachLatinBlockPutsOneValueInEachStratum) {
    const label_model m = uniforms({0, 7, 4095});
    for (int size : {1, 3, 1000}) {
        const sample_run run = run_of(m, 2026, latin, size);
        const int blocks = 3;
        // From a first simulation inside a block: whole blocks are checked
        // below, from the first one the range covers entirely.
        const uint64_t first = static_cast<uint64_t>(size) * 5 + (size > 1 ? 1 : 0);
        const std::vector<double> rows = run_rows(run, first, size * blocks, 0);
        for (int c = 0; c < 3; ++c) {
            const std::vector<double> u = column(rows, 3, c);
            for (int b = 0; b + 1 < blocks; ++b) {
                std::vector<bool> seen(static_cast<size_t>(size), false);
                const size_t from = static_cast<size_t>(size) * static_cast<size_t>(b + 1) - (first % size);
                for (size_t i = from; i < from + static_cast<size_t>(size); ++i) {
                    ASSERT_TRUE(u[i] > 0.0 && u[i] < 1.0) << u[i];
                    const auto stratum = static_cast<size_t>(std::floor(u[i] * size));
                    ASSERT_FALSE(seen[stratum]) << "N " << size << " label " << m.labels[c];
                    seen[stratum] = true;
                }
            }
        }
    }
}

// Two labels' strata in a block are as unrelated as two independent
// shuffles: the correlation of two random permutations of N has variance
// 1 / (N - 1), so r^2 (N - 1) averages 1 over the blocks.  A near-linear
// permutation once gave 2 to 4 here, and a product's mean drifted.
TEST(Plans, TwoLabelsStrataAreUnrelated) {
    const label_model m = uniforms({1, 2, 40});
    const int size = 256, blocks = 300;
    const std::vector<double> rows = run_rows(run_of(m, 99, latin, size), 0, size * blocks, 0);
    for (int pair = 0; pair < 2; ++pair) {
        double sum = 0.0;
        for (int b = 0; b < blocks; ++b) {
            double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
            for (int i = b * size; i < (b + 1) * size; ++i) {
                const double x = std::floor(rows[static_cast<size_t>(i) * 3] * size);
                const double y =
                    std::floor(rows[static_cast<size_t>(i) * 3 + 1 + static_cast<size_t>(pair)] * size);
                sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
            }
            const double cov = sxy - sx * sy / size,
                         r = cov / std::sqrt((sxx - sx * sx / size) * (syy - sy * sy / size));
            sum += r * r * (size - 1);
        }
        // Its standard error over 300 blocks is about 0.08.
        EXPECT_NEAR(sum / blocks, 1.0, 0.35) << "pair " << pair;
    }
}

TEST(Plans, ASobolRunOfAPowerOfTwoIsBalanced) {
    const label_model m = uniforms({0, 1, 2, 9, 4095});
    for (uint64_t seed : {UINT64_C(1), UINT64_C(2026)})
        for (int bits : {1, 4, 10}) {
            const int n = 1 << bits;
            const std::vector<double> rows = run_rows(run_of(m, seed, sobol, 0), uint64_t{3} << bits, n, 0);
            for (int c = 0; c < 5; ++c) {
                std::vector<int> cells(static_cast<size_t>(n), 0);
                for (double u : column(rows, 5, c)) {
                    ASSERT_TRUE(u > 0.0 && u < 1.0) << u;
                    ++cells[static_cast<size_t>(std::ldexp(u, bits))];
                }
                EXPECT_EQ(*std::min_element(cells.begin(), cells.end()), 1) << "label " << m.labels[c];
            }
        }
}

// A label drawn again continues its stream: after the Latin and random
// plans' coordinate, from the label's start stepped once; under the Sobol'
// plan, from its start.
TEST(Plans, ALabelDrawnAgainContinuesItsStream) {
    label_model m = uniforms({0, 5});
    m.dists[1] = dist_normal(3.0, 2.0);
    m.again = true;
    for (int plan : {latin, sobol}) {
        const uint64_t seed = 77, first = 40;
        const std::vector<double> rows = run_rows(run_of(m, seed, plan, 8), first, 20, 1);
        for (int j = 0; j < 20; ++j)
            for (int c = 0; c < 2; ++c) {
                uint64_t s = sample_input_state(seed, first + static_cast<uint64_t>(j), m.labels[c]);
                if (plan != sobol) sample_unit_uniform(&s);
                EXPECT_EQ(rows[static_cast<size_t>(j) * 4 + 2 + static_cast<size_t>(c)],
                          dist_sample(&m.dists[c], &s))
                    << "plan " << plan << " row " << j;
            }
    }
}

// Under the random plan a model through sample_input_dist has the bits of
// the family's own draws from sample_input: a plain run.
TEST(Plans, ThePlainPlanIsTheFamiliesOwnDraws) {
    label_model m = uniforms({0, 3});
    m.dists[0] = dist_gamma(2.5);
    m.dists[1] = dist_lognormal(0.5, 0.3);
    m.again = true;
    const std::vector<double> rows = run_rows(run_of(m, 5, random_plan, 0), 0, 50, 1);
    for (int j = 0; j < 50; ++j)
        for (int c = 0; c < 2; ++c) {
            uint64_t s = sample_input_state(5, static_cast<uint64_t>(j), m.labels[c]);
            EXPECT_EQ(rows[static_cast<size_t>(j) * 4 + static_cast<size_t>(c)],
                      dist_sample(&m.dists[c], &s));
            EXPECT_EQ(rows[static_cast<size_t>(j) * 4 + 2 + static_cast<size_t>(c)],
                      dist_sample(&m.dists[c], &s));
        }
}

// The correlation of five labels with different families and the rank
// correlations asked for, as a fixture.
class Correlated : public ::testing::Test {
   protected:
    static constexpr int k = 5;
    // Targets including 0.9, -0.5 and 0.
    const double target[k * k] = {
        1.0,  0.9,  -0.5, 0.0, 0.3,   //
        0.9,  1.0,  -0.4, 0.1, 0.3,   //
        -0.5, -0.4, 1.0,  0.0, -0.2,  //
        0.0,  0.1,  0.0,  1.0, 0.5,   //
        0.3,  0.3,  -0.2, 0.5, 1.0,
    };
    label_model m;
    sample_correlation *correlation = nullptr;

    void SetUp() override {
        m.labels = {4, 0, 11, 2, 4095};
        m.dists = {dist_lognormal(7.0, 0.4), dist_normal(0.0, 1.0), dist_gamma(2.5), dist_triangular(1, 2, 5),
                   dist_beta(2.0, 5.0)};
        ASSERT_EQ(sample_correlation_create(k, m.labels.data(), target, &correlation), SAMPLING_OK);
    }
    void TearDown() override { sample_correlation_free(correlation); }
};

TEST_F(Correlated, RanksMoveTogetherAndMarginalsStayExact) {
    const int n = 100000;
    for (int plan : {random_plan, latin, sobol}) {
        const std::vector<double> rows = run_rows(run_of(m, 31, plan, 1000, correlation), 0, n, 0);
        std::vector<std::vector<double>> x;
        for (int c = 0; c < k; ++c) x.push_back(column(rows, k, c));
        for (int i = 0; i < k; ++i) {
            // Above the 1% critical value 1.63 / sqrt(n) only by chance.
            EXPECT_LT(ks_distance(x[static_cast<size_t>(i)], m.dists[static_cast<size_t>(i)]),
                      1.63 / std::sqrt(n))
                << "plan " << plan << " label " << m.labels[static_cast<size_t>(i)];
            for (int j = 0; j < i; ++j) {
                const double achieved = array_rank_correlation(x[static_cast<size_t>(i)].data(),
                                                               x[static_cast<size_t>(j)].data(), n);
                // The standard error is below 1 / sqrt(n); four of them.
                EXPECT_NEAR(achieved, target[i * k + j], 4.0 / std::sqrt(n))
                    << "plan " << plan << " pair " << i << ", " << j;
            }
        }
    }
}

TEST_F(Correlated, TheFirstLabelKeepsItsPlanValues) {
    for (int plan : {latin, sobol}) {
        const std::vector<double> with = run_rows(run_of(m, 8, plan, 64, correlation), 10, 300, 0);
        const std::vector<double> without = run_rows(run_of(m, 8, plan, 64), 10, 300, 0);
        EXPECT_TRUE(same_bits(column(with, k, 0), column(without, k, 0))) << "plan " << plan;
        EXPECT_FALSE(same_bits(column(with, k, 1), column(without, k, 1))) << "plan " << plan;
    }
}

TEST_F(Correlated, CoordinatesDoNotDependOnTheOrderLabelsAreAskedIn) {
    for (int plan : {random_plan, latin, sobol}) {
        sample_run run = run_of(m, 12, plan, 16, correlation);
        const std::vector<double> forward = run_rows(run, 0, 200, 1);
        run.rows_model = draw_labels_reversed;
        EXPECT_TRUE(same_bits(run_rows(run, 0, 200, 1), forward)) << "plan " << plan;
    }
}

// Every plan, with and without the correlation, over many seeds and
// lengths: one run on 1, 3 and every thread, the range split at block
// edges, and single simulations replayed alone, all the same bits.
TEST_F(Correlated, EverySimulationDependsOnSeedAndIndexAlone) {
    struct plan_case {
        int plan, size;
        bool correlated;
    };
    const plan_case cases[] = {{random_plan, 0, true}, {latin, 1, false}, {latin, 7, true},
                               {latin, 64, false},     {sobol, 0, false}, {sobol, 0, true}};
    for (const plan_case &c : cases)
        for (uint64_t seed = 0; seed < 200; ++seed) {
            const sample_run run = run_of(m, seed, c.plan, c.size, c.correlated ? correlation : nullptr);
            const uint64_t first = seed * 37;
            // Lengths from 65 to 365, and for one seed in four from 1000 to
            // 1200: across the runs' chunks of up to 1024.
            const int spread = static_cast<int>(seed * 7919 % 300);
            const int n = seed % 4 == 0 ? 1000 + spread * 2 / 3 : 65 + spread;
            const std::vector<double> whole = run_rows(run, first, n, 1);
            ASSERT_TRUE(same_bits(run_rows(run, first, n, 3), whole))
                << "seed " << seed << " plan " << c.plan;
            ASSERT_TRUE(same_bits(run_rows(run, first, n, 0), whole))
                << "seed " << seed << " plan " << c.plan;
            const int cut =
                c.size > 1 ? c.size - static_cast<int>(first % static_cast<uint64_t>(c.size)) : 64;
            std::vector<double> pieces = run_rows(run, first, cut, 1);
            const std::vector<double> rest = run_rows(run, first + static_cast<uint64_t>(cut), n - cut, 2);
            pieces.insert(pieces.end(), rest.begin(), rest.end());
            ASSERT_TRUE(same_bits(pieces, whole)) << "seed " << seed << " plan " << c.plan;
            // Simulations replayed alone: the first, the last, one at random
            // and those at a chunk's edge.
            for (int j : {0, n - 1, static_cast<int>(seed % static_cast<uint64_t>(n)), std::min(1023, n - 1),
                          std::min(1024, n - 1)}) {
                const std::vector<double> alone = run_rows(run, first + static_cast<uint64_t>(j), 1, 1);
                ASSERT_TRUE(
                    same_bits(alone, std::vector<double>(whole.begin() + j * k, whole.begin() + (j + 1) * k)))
                    << "seed " << seed << " plan " << c.plan << " simulation " << j;
            }
        }
}

double one_uniform(void *context, sample_simulation *sim) {
    return sample_input_dist(sim, 0, static_cast<const sampling_dist *>(context));
}

TEST(Plans, RunsRefuseWhatTheyDoNotTake) {
    const sampling_dist d = dist_unit_uniform();
    sample_run run;
    sample_run_init(&run);
    run.model = one_uniform;
    run.context = const_cast<sampling_dist *>(&d);
    double out[4];
    int done = -1;
    const struct {
        int plan, size, code;
    } plans[] = {{3, 0, SAMPLING_ERROR_RANGE},     {-1, 0, SAMPLING_ERROR_RANGE},
                 {latin, 0, SAMPLING_ERROR_RANGE}, {latin, -5, SAMPLING_ERROR_RANGE},
                 {sobol, 0, SAMPLING_OK},          {random_plan, -5, SAMPLING_OK}};
    sample_precision target = {SAMPLING_WATCH_MEAN, 0.5, 0.95, 1.0, 0};
    for (const auto &p : plans) {
        sample_run r = run;
        r.plan = p.plan;
        r.plan_size = p.size;
        EXPECT_EQ(sample_run_model(&r, out, 4), p.code) << p.plan << " " << p.size;
        EXPECT_EQ(sample_run_until(&r, &target, 2, 4, out, &done), p.code) << p.plan << " " << p.size;
    }
    sample_sensitivity s[1];
    sample_run planned = run;
    planned.plan = latin;
    planned.plan_size = 4;
    EXPECT_EQ(sample_run_sobol(&planned, 1, 8, s), SAMPLING_ERROR_UNSUPPORTED);
    sample_run later = run;
    later.first = 8;
    EXPECT_EQ(sample_run_sobol(&later, 1, 8, s), SAMPLING_ERROR_UNSUPPORTED);
    EXPECT_EQ(sample_run_sobol(&run, 1, 8, s), SAMPLING_OK);
    sample_run rows = run;
    rows.model = nullptr;
    rows.rows_model = draw_labels;
    EXPECT_EQ(sample_run_until(&rows, &target, 2, 4, out, &done), SAMPLING_ERROR_UNSUPPORTED);
    sample_run past = run;
    past.first = SAMPLING_MODEL_STREAMS - 2;
    EXPECT_EQ(sample_run_until(&past, &target, 2, 4, out, &done), SAMPLING_ERROR_RANGE);
    EXPECT_TRUE(std::isnan(sample_input_dist(nullptr, 0, &d)));
}

// A run until precise under a plan appends only: its outcomes are the
// described run's, for each plan.
TEST(Plans, ARunUntilPreciseIsTheDescribedRun) {
    const sampling_dist d = dist_lognormal(1.0, 0.5);
    for (int plan : {random_plan, latin, sobol}) {
        sample_run run;
        sample_run_init(&run);
        run.model = one_uniform;
        run.context = const_cast<sampling_dist *>(&d);
        run.seed = 9;
        run.plan = plan;
        run.plan_size = 32;
        const sample_precision target = {SAMPLING_WATCH_MEAN, 0.5, 0.95, 0.005, 1};
        std::vector<double> out(1 << 16), expected(1 << 16);
        int done = 0;
        const int status = sample_run_until(&run, &target, 64, 1 << 16, out.data(), &done);
        EXPECT_TRUE(status == SAMPLING_OK || status == SAMPLING_NOT_PRECISE) << status;
        ASSERT_GT(done, 0);
        ASSERT_EQ(sample_run_model(&run, expected.data(), done), SAMPLING_OK);
        EXPECT_EQ(std::memcmp(out.data(), expected.data(), sizeof(double) * static_cast<size_t>(done)), 0)
            << "plan " << plan;
    }
}

}  // namespace
