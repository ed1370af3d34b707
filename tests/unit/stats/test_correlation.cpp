// Correlated inputs: the bad matrices and labels that the correlation,
// its repairs and the reordering refuse; the Cholesky factor of the normal
// scores; the nearest correlation matrix against a case solved in closed
// form; the library's asin against 40-digit values; and Iman and Conover's
// reordering: values only moved, Spearman coefficients near the targets,
// the same bits on every thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sampling/math/asin.h"
#include "sampling/model/correlation.h"
#include "sampling/sampling.h"
#include "sampling/stats/correlation_matrix.h"
#include "stream.h"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
const double pi = std::acos(-1.0);

using matrix = std::vector<double>;
using sampling::detail::entry;

// The normal scores' correlation of a rank correlation, through the
// system's sin (within an ulp or two of the library's).
matrix scores_of(const matrix &rho, int k) {
    matrix r(rho);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            if (i != j) r[entry(i, j, k)] = 2.0 * std::sin(pi * rho[entry(i, j, k)] / 6.0);
    return r;
}

// Symmetric to the bit, 1 on the diagonal, entries in [-1, 1].
bool is_correlation(const matrix &m, int k) {
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            const double x = m[entry(i, j, k)];
            if (x != m[entry(j, i, k)] || !(std::fabs(x) <= 1.0) || (i == j && x != 1.0)) return false;
        }
    return true;
}

// A 3 x 3 rank correlation whose scores' correlation has a negative
// eigenvalue (about -0.82): 1 and 2 move with 0, and against each other.
const matrix not_positive_definite = {1, 0.9, 0.9, 0.9, 1, -0.9, 0.9, -0.9, 1};

// Each column's values as bit patterns, sorted: equal for a permutation.
std::vector<uint64_t> column_bits(const matrix &c, int n, int j) {
    std::vector<uint64_t> b(static_cast<size_t>(n));
    for (size_t i = 0; i < b.size(); ++i) b[i] = stream::bits(c[entry(j, 0, n) + i]);
    std::sort(b.begin(), b.end());
    return b;
}

// ---- bad inputs ------------------------------------------------------------------

struct bad_case {
    const char *what;
    int k;
    matrix m;
    std::vector<uint32_t> labels;
    int create, nearest, array_nearest, reorder;  // the codes of the four operations
};

constexpr int ok = SAMPLING_OK, range = SAMPLING_ERROR_RANGE, count = SAMPLING_ERROR_COUNT;
constexpr int not_pd = SAMPLING_ERROR_NOT_POSITIVE_DEFINITE;

const bad_case bad_cases[] = {
    {"not symmetric", 2, {1, 0.5, 0.4, 1}, {0, 1}, range, range, range, range},
    {"diagonal 0.9", 2, {1, 0.5, 0.5, 0.9}, {0, 1}, range, range, ok, range},
    {"entry 1.5", 2, {1, 1.5, 1.5, 1}, {0, 1}, range, range, ok, range},
    {"entry NaN", 2, {1, nan, nan, 1}, {0, 1}, range, range, range, range},
    {"diagonal NaN", 2, {nan, 0, 0, 1}, {0, 1}, range, range, range, range},
    {"entry inf", 2, {1, inf, inf, 1}, {0, 1}, range, range, range, range},
    {"entry 1e101", 2, {1, 1e101, 1e101, 1}, {0, 1}, range, range, range, range},
    {"label twice", 2, {1, 0.5, 0.5, 1}, {7, 7}, range, ok, ok, ok},
    {"label 4096", 2, {1, 0.5, 0.5, 1}, {0, 4096}, range, ok, ok, ok},
    {"k = 0", 0, {1}, {0}, count, count, count, count},
    {"scores not positive definite", 3, not_positive_definite, {0, 1, 2}, not_pd, ok, ok, not_pd},
    {"rank correlation 1", 3, {1, 1, 0.2, 1, 1, 0.2, 0.2, 0.2, 1}, {0, 1, 2}, not_pd, ok, ok, not_pd},
    {"the largest label", 2, {1, -0.5, -0.5, 1}, {4095, 0}, ok, ok, ok, ok},
};

TEST(Correlation, BadMatricesAndLabels) {
    for (const bad_case &c : bad_cases) {
        SCOPED_TRACE(c.what);
        const int k = c.k;
        sample_correlation *made = nullptr;
        EXPECT_EQ(sample_correlation_create(k, c.labels.data(), c.m.data(), &made), c.create);
        EXPECT_EQ(made != nullptr, c.create == SAMPLING_OK);  // *out left as it was on an error
        sample_correlation_free(made);

        const size_t size = c.m.size();
        matrix out(size, 0.25);
        EXPECT_EQ(sample_correlation_nearest(k, c.m.data(), out.data()), c.nearest);
        if (c.nearest != SAMPLING_OK) {
            EXPECT_EQ(out, matrix(size, 0.25));  // nothing written
        }
        out.assign(size, 0.25);
        EXPECT_EQ(array_nearest_correlation(c.m.data(), k, out.data()), c.array_nearest);
        if (c.array_nearest != SAMPLING_OK) {
            EXPECT_EQ(out, matrix(size, 0.25));
        }

        // Three rows a column; an error moves nothing.
        matrix columns(3 * static_cast<size_t>(std::max(k, 1)));
        for (size_t i = 0; i < columns.size(); ++i) columns[i] = static_cast<double>(i % 5);
        const matrix before = columns;
        EXPECT_EQ(array_rank_reorder(columns.data(), 3, k, c.m.data(), 1, 1), c.reorder);
        if (c.reorder != SAMPLING_OK) {
            EXPECT_EQ(columns, before);
        }
    }
}

TEST(Correlation, NullsCountsAndNaN) {
    const matrix rho = {1, 0.5, 0.5, 1};
    const uint32_t labels[] = {0, 1};
    sample_correlation *made = nullptr;
    double out[4];
    EXPECT_EQ(sample_correlation_create(2, nullptr, rho.data(), &made), SAMPLING_ERROR_NULL);
    EXPECT_EQ(sample_correlation_create(2, labels, nullptr, &made), SAMPLING_ERROR_NULL);
    EXPECT_EQ(sample_correlation_create(2, labels, rho.data(), nullptr), SAMPLING_ERROR_NULL);
    EXPECT_EQ(sample_correlation_create(0, nullptr, rho.data(), &made), SAMPLING_ERROR_NULL);  // nulls first
    EXPECT_EQ(made, nullptr);
    sample_correlation_free(nullptr);
    EXPECT_EQ(sample_correlation_nearest(2, nullptr, out), SAMPLING_ERROR_NULL);
    EXPECT_EQ(sample_correlation_nearest(2, rho.data(), nullptr), SAMPLING_ERROR_NULL);
    EXPECT_EQ(array_nearest_correlation(nullptr, 2, out), SAMPLING_ERROR_NULL);
    EXPECT_EQ(array_nearest_correlation(rho.data(), 2, nullptr), SAMPLING_ERROR_NULL);
    EXPECT_EQ(array_nearest_correlation(rho.data(), -1, out), SAMPLING_ERROR_COUNT);

    matrix columns = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(array_rank_reorder(columns.data(), 3, 2, nullptr, 1, 1), SAMPLING_ERROR_NULL);
    EXPECT_EQ(array_rank_reorder(nullptr, 3, 2, rho.data(), 1, 1), SAMPLING_ERROR_NULL);
    EXPECT_EQ(array_rank_reorder(nullptr, 0, 2, rho.data(), 1, 1), SAMPLING_OK);  // no rows: nothing read
    EXPECT_EQ(array_rank_reorder(columns.data(), -1, 2, rho.data(), 1, 1), SAMPLING_ERROR_COUNT);
    // A NaN in either column: nothing moves.
    for (size_t at : {size_t{0}, size_t{5}}) {
        matrix with_nan = columns;
        with_nan[at] = nan;
        const std::vector<uint64_t> before = column_bits(with_nan, 6, 0);
        EXPECT_EQ(array_rank_reorder(with_nan.data(), 3, 2, rho.data(), 1, 1), SAMPLING_ERROR_NAN);
        EXPECT_EQ(column_bits(with_nan, 6, 0), before);
        for (size_t i = 0; i < 6; ++i)
            if (i != at) {
                EXPECT_EQ(with_nan[i], columns[i]) << i;
            }
    }
}

// ---- the correlation and its factor ------------------------------------------------

TEST(Correlation, FactorOfTheScores) {
    const int k = 4;
    const matrix rho = {1, 0.9, -0.5, 0.3, 0.9, 1, -0.4, 0.2, -0.5, -0.4, 1, 0, 0.3, 0.2, 0, 1};
    const uint32_t labels[] = {12, 3, 4095, 0};
    sample_correlation *made = nullptr;
    ASSERT_EQ(sample_correlation_create(k, labels, rho.data(), &made), SAMPLING_OK);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->k, k);
    EXPECT_EQ(made->labels, std::vector<uint32_t>(labels, labels + k));
    ASSERT_EQ(made->place.size(), size_t{SAMPLING_INPUT_LABELS});
    for (uint32_t l = 0; l < SAMPLING_INPUT_LABELS; ++l) {
        const auto found = std::find(labels, labels + k, l);
        EXPECT_EQ(made->place[l], found == labels + k ? -1 : found - labels) << "label " << l;
    }
    const matrix &f = made->factor;
    ASSERT_EQ(f.size(), size_t{k * k});
    // Row 0 is e_1 exactly (the first label keeps its own uniform), and
    // nothing above the diagonal.
    EXPECT_EQ(f[0], 1.0);
    for (int i = 0; i < k; ++i)
        for (int j = i + 1; j < k; ++j) EXPECT_EQ(f[entry(i, j, k)], 0.0) << i << "," << j;
    const matrix scores = scores_of(rho, k);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            double product = 0.0;
            for (int m = 0; m < k; ++m) product += f[entry(i, m, k)] * f[entry(j, m, k)];
            EXPECT_NEAR(product, scores[entry(i, j, k)], 1e-15) << i << "," << j;
        }
    sample_correlation_free(made);
}

// ---- repairs ---------------------------------------------------------------------

TEST(Correlation, NearestCorrelationClosedForm) {
    // Higham's example: the nearest correlation matrix to [[1,1,0],[1,1,1],
    // [0,1,1]] is [[1,a,b],[a,1,a],[b,a,1]] on the singular boundary, b =
    // 2a^2 - 1, with a minimising 2(1 - a)^2 + b^2: the root of
    // 4a^3 - a - 1 = 0 (a = 0.7607, b = 0.1573 to the printed digits).
    double a = 0.75;
    for (int i = 0; i < 60; ++i) a -= (4 * a * a * a - a - 1) / (12 * a * a - 1);
    const double b = 2 * a * a - 1;
    const matrix m = {1, 1, 0, 1, 1, 1, 0, 1, 1};
    matrix out(9);
    ASSERT_EQ(array_nearest_correlation(m.data(), 3, out.data()), SAMPLING_OK);
    EXPECT_TRUE(is_correlation(out, 3));
    const matrix expected = {1, a, b, a, 1, a, b, a, 1};
    for (size_t e = 0; e < 9; ++e) EXPECT_NEAR(out[e], expected[e], 1e-12) << e;
    // The diagonal of m is not part of the problem; m may be out.
    matrix other_diagonal = {5, 1, 0, 1, -2, 1, 0, 1, 0};
    ASSERT_EQ(array_nearest_correlation(other_diagonal.data(), 3, other_diagonal.data()), SAMPLING_OK);
    EXPECT_EQ(other_diagonal, out);

    // A correlation matrix already: itself, up to rounding.
    const matrix good = {1, 0.3, 0.2, -0.6, 0.3, 1, -0.1, 0.1, 0.2, -0.1, 1, 0.4, -0.6, 0.1, 0.4, 1};
    matrix same(16);
    ASSERT_EQ(array_nearest_correlation(good.data(), 4, same.data()), SAMPLING_OK);
    for (size_t e = 0; e < 16; ++e) EXPECT_NEAR(same[e], good[e], 1e-14) << e;
    const double one = 1.0;
    double single = 0.0;
    EXPECT_EQ(array_nearest_correlation(&one, 1, &single), SAMPLING_OK);
    EXPECT_EQ(single, 1.0);
}

TEST(Correlation, NearestRankCorrelationIsAccepted) {
    // The 3 x 3 case: its scores' matrix [[1,r,r],[r,1,-r],[r,-r,1]] has the
    // eigenvalue 1 - 2r; the nearest with the floor is r just below 1/2, the
    // rank correlation (6 / pi) asin(1/4).
    matrix fixed(9);
    ASSERT_EQ(sample_correlation_nearest(3, not_positive_definite.data(), fixed.data()), SAMPLING_OK);
    EXPECT_TRUE(is_correlation(fixed, 3));
    const double edge = 6.0 / pi * std::asin(0.25);
    for (size_t e : {1u, 2u, 3u, 6u}) EXPECT_NEAR(fixed[e], edge, 1e-7) << e;
    for (size_t e : {5u, 7u}) EXPECT_NEAR(fixed[e], -edge, 1e-7) << e;
    const uint32_t labels[] = {0, 1, 2, 3, 4, 5};
    sample_correlation *made = nullptr;
    EXPECT_EQ(sample_correlation_create(3, labels, fixed.data(), &made), SAMPLING_OK);
    sample_correlation_free(made);

    // Round trips from matrices of random entries, mostly far from positive
    // definite, and from one at the singular edge: every repair is accepted.
    uint64_t state = sample_seed(5);
    for (int k : {2, 4, 6}) {
        for (int trial = 0; trial < 20; ++trial) {
            matrix rho(static_cast<size_t>(k * k), 1.0);
            for (int i = 0; i < k; ++i)
                for (int j = i + 1; j < k; ++j)
                    rho[entry(i, j, k)] = rho[entry(j, i, k)] = sample_uniform(-1, 1, &state);
            if (trial == 0)
                for (int j = 1; j < k; ++j)
                    rho[entry(0, j, k)] = rho[entry(j, 0, k)] = 1.0;  // label 0 moves with every other
            matrix repaired(rho.size());
            ASSERT_EQ(sample_correlation_nearest(k, rho.data(), repaired.data()), SAMPLING_OK);
            EXPECT_TRUE(is_correlation(repaired, k));
            made = nullptr;
            EXPECT_EQ(sample_correlation_create(k, labels, repaired.data(), &made), SAMPLING_OK)
                << "k " << k << " trial " << trial;
            sample_correlation_free(made);
        }
    }
}

TEST(Correlation, AsinAgainstHighPrecision) {
    struct row {
        double x, asin;  // asin to 20 digits (mpmath)
    };
    const row table[] = {
        {0.5, 0.52359877559829887308},
        {0.49999999999999994, 0.52359877559829880898},
        {0.4531478928492205, 0.47029344580385993313},  // the largest error measured
        {0.45, 0.46676533904729637428},
        {0.3, 0.30469265401539749633},
        {0.25, 0.25268025514207865349},
        {0.125, 0.12532783116806539687},
        {0.1, 0.10016742116155980192},
        {0.0078125, 0.00781257947504256711},
        {1e-05, 0.000010000000000166667485},
        {0x1p-30, 9.3132257461547851576e-10},
    };
    namespace m = sampling::math;
    for (const row &r : table) {
        EXPECT_LE(std::fabs(m::asin(r.x) - r.asin), std::nextafter(r.asin, inf) - r.asin) << r.x;
        EXPECT_EQ(stream::bits(m::asin(-r.x)), stream::bits(-m::asin(r.x))) << r.x;  // odd to the bit
    }
    EXPECT_EQ(stream::bits(m::asin(-0.0)), stream::bits(-0.0));
    for (double x : {0.5000000000000001, -0.6, 1.0, inf, nan}) EXPECT_TRUE(std::isnan(m::asin(x))) << x;
}

// ---- Iman and Conover's reordering ---------------------------------------------------

// Four columns of n values, with ties and both zeros in the last.
matrix four_columns(int n, uint64_t seed) {
    matrix c(entry(4, 0, n));
    uint64_t state = sample_seed(seed);
    for (int i = 0; i < n; ++i) {
        c[entry(0, i, n)] = sample_unit_normal(&state);
        c[entry(1, i, n)] = sample_lognormal(0, 1, &state);
        c[entry(2, i, n)] = sample_uniform(-3, 7, &state);
        c[entry(3, i, n)] = i % 4 == 0 ? 0.0 : i % 4 == 1 ? -0.0 : std::floor(sample_uniform(0, 5, &state));
    }
    return c;
}

const matrix target4 = {1, 0.9, -0.5, 0.3, 0.9, 1, -0.4, 0.2, -0.5, -0.4, 1, 0, 0.3, 0.2, 0, 1};

TEST(RankReorder, ValuesKeptAndTargetsReached) {
    const int n = 10000, k = 4;
    const matrix before = four_columns(n, 1);
    matrix c = before;
    ASSERT_EQ(array_rank_reorder(c.data(), n, k, target4.data(), 2026, 0), SAMPLING_OK);
    EXPECT_NE(c, before);
    for (int j = 0; j < k; ++j) EXPECT_EQ(column_bits(c, n, j), column_bits(before, n, j)) << "column " << j;
    // Spearman coefficients within 0.015 of the targets at n = 10^4 for the
    // continuous columns (the largest miss over 20 seeds: 0.007; here
    // 0.006).  The last column is five values, 60% of them zeros, whose ties
    // pull its coefficients toward 0 (0.265 for 0.3, 0.179 for 0.2): 0.05.
    for (int a = 0; a < k; ++a)
        for (int b = a + 1; b < k; ++b) {
            const double achieved = array_rank_correlation(&c[entry(a, 0, n)], &c[entry(b, 0, n)], n);
            const double target = target4[entry(a, b, k)];
            EXPECT_NEAR(achieved, target, b == 3 ? 0.05 : 0.015) << a << "," << b;
        }
}

// The shuffle's own chance correlation is taken out before the target's is
// put in: over 20 seeds at n = 1000 the mean miss of the continuous columns
// is 0.0041 here, and 0.0143 when that correction is left out.
TEST(RankReorder, ChanceCorrelationTakenOut) {
    const int n = 1000, k = 4;
    double misses = 0.0;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        matrix c = four_columns(n, seed);
        ASSERT_EQ(array_rank_reorder(c.data(), n, k, target4.data(), seed, 1), SAMPLING_OK);
        for (int a = 0; a < 3; ++a)  // the continuous columns
            for (int b = a + 1; b < 3; ++b)
                misses += std::fabs(array_rank_correlation(&c[entry(a, 0, n)], &c[entry(b, 0, n)], n) -
                                    target4[entry(a, b, k)]);
    }
    EXPECT_LT(misses / 60.0, 0.008);
}

TEST(RankReorder, SameBitsOnEveryThreadCount) {
    struct size_case {
        int n, k;
    };
    const size_case sizes[] = {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {5, 4}, {1000, 1}, {30011, 4}, {20000, 2}};
    for (const size_case &s : sizes)
        for (uint64_t seed : {0u, 1u, 77u}) {
            SCOPED_TRACE("n " + std::to_string(s.n) + " k " + std::to_string(s.k) + " seed " +
                         std::to_string(seed));
            const matrix rho = s.k == 4 ? target4 : s.k == 2 ? matrix{1, -0.7, -0.7, 1} : matrix{1};
            const matrix before = four_columns(s.n, seed);
            matrix one(before.begin(), before.begin() + s.n * s.k);
            const matrix mine = one;
            ASSERT_EQ(array_rank_reorder(one.data(), s.n, s.k, rho.data(), seed, 1), SAMPLING_OK);
            if (s.n < 2 || s.k == 1) {
                EXPECT_EQ(one, mine);  // nothing to move
            }
            for (int threads : {3, 0}) {
                matrix other = mine;
                ASSERT_EQ(array_rank_reorder(other.data(), s.n, s.k, rho.data(), seed, threads), SAMPLING_OK);
                for (size_t i = 0; i < one.size(); ++i)
                    ASSERT_EQ(stream::bits(other[i]), stream::bits(one[i]))
                        << threads << " threads, at " << i;
            }
            for (int j = 0; j < s.k; ++j) EXPECT_EQ(column_bits(one, s.n, j), column_bits(mine, s.n, j));
        }
}

}  // namespace
