// What drives a result: Sobol' indices against functions whose indices are
// known, against a plain rerun of the design and against the same model at
// other scales, and Spearman's rank correlation against hand-worked cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ishigami.h"
#include "sampling/sampling.h"
#include "stream.h"

namespace {

// ---- Models ------------------------------------------------------------------
// The Ishigami function and its indices are ishigami.h's.

// A linear model of independent normals: f = sum a_i x_i, x_i ~ N(1, sigma_i);
// its indices are a_i^2 sigma_i^2 / sum_j a_j^2 sigma_j^2, first = total.
struct linear {
    // Four entries each, matching the loop bound of 4 in linear_model and the factor count its
    // test passes; change one and the others must follow.
    double a[4], sigma[4];
};
// Factor i reads label i and no other, so taking that one label from another simulation moves x_i
// alone. That independence is what makes each index equal the factor's share of the variance.
double linear_model(void *context, sample_simulation *sim) {
    const auto *m = static_cast<const linear *>(context);
    double f = 0.0;
    for (uint32_t i = 0; i < 4; ++i) f += m->a[i] * sample_normal(1.0, m->sigma[i], sample_input(sim, i));
    return f;
}

TEST(Sobol, IshigamiIndices) {
    // Each row needs f(A), f(B) and one f(AB_i) per factor, so three factors cost 65536 * 5 =
    // 327,680 model calls. The seed is fixed, so the estimates repeat from run to run.
    const int n = 1 << 16;
    std::vector<sample_sensitivity> s(3);
    ASSERT_EQ(sample_sobol(ishigami::model, nullptr, 3, 2026, n, 0, s.data()), SAMPLING_OK);
    for (size_t i = 0; i < 3; ++i) {
        // The estimates' standard deviation at this n is about 0.005.
        EXPECT_NEAR(s[i].first, ishigami::first[i], 0.02) << "factor " << i;
        // The 0.02 allowed is about four of those standard deviations.
        EXPECT_NEAR(s[i].total, ishigami::total[i], 0.02) << "factor " << i;
        // Intervals around their estimate, of about the estimates' spread.
        for (const double *v : {&s[i].first, &s[i].total}) {
            // The low and high ends directly follow their estimate in sample_sensitivity, so v[1]
            // and v[2] work alike for first and for total. Reordering those fields would break
            // this.
            const double low = v[1], high = v[2], half = (high - low) / 2;
            EXPECT_LT(low, *v);
            EXPECT_GT(high, *v);
            // The lower bound rejects an interval that has collapsed onto its estimate, the upper
            // one an interval too wide to tell anything.
            EXPECT_GT(half, 0.001) << "factor " << i;
            EXPECT_LT(half, 0.03) << "factor " << i;
        }
    }
}

TEST(Sobol, LinearModelIndicesAreShares) {
    // The terms a^2 sigma^2 are 1, 4, 1 and 2.25, which sum to 8.25, so the shares are about
    // 0.121, 0.485, 0.121 and 0.273. The sign of a and the mean of 1 drop out.
    const linear m = {{1.0, -2.0, 0.5, 3.0}, {1.0, 1.0, 2.0, 0.5}};
    double sum = 0.0, share[4];
    for (size_t i = 0; i < 4; ++i) sum += m.a[i] * m.a[i] * m.sigma[i] * m.sigma[i];
    for (size_t i = 0; i < 4; ++i) share[i] = m.a[i] * m.a[i] * m.sigma[i] * m.sigma[i] / sum;
    std::vector<sample_sensitivity> s(4);
    // The context parameter is not const, hence the cast; linear_model turns it back into a const
    // pointer and only reads it, so concurrent calls can share m.
    ASSERT_EQ(sample_sobol(linear_model, const_cast<linear *>(&m), 4, 5, 1 << 15, 0, s.data()), SAMPLING_OK);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(s[i].first, share[i], 0.02) << i;
        EXPECT_NEAR(s[i].total, share[i], 0.02) << i;
    }
}

// The design rerun plainly: row j's A and B simulations replayed from
// sample_input_state, the indices by the same formulas in one loop.  Label 3
// is not a factor: it reads A's row in every run, B's run included.
double mixed(void *, sample_simulation *sim) {
    // x0 has mean 0, so x1 has no effect on its own and matters only by widening x0's: its first
    // index is 0 in theory while its total is not. The two formulas thus cannot pass for each
    // other here.
    const double x0 = sample_uniform(-1, 1, sample_input(sim, 0));
    const double x1 = sample_normal(0, 1, sample_input(sim, 1));
    const double x3 = sample_gamma(2, sample_input(sim, 3));
    return x0 * (1.0 + x1 * x1) + 0.5 * x3;
}
// index[l] names the simulation that label l is drawn from; index[2] goes unread because mixed has
// no label 2. The distributions, their order within a label and the final formula must stay in
// step with mixed, or the bit comparison fails.
double mixed_replayed(uint64_t seed, const uint64_t index[4]) {
    uint64_t s0 = sample_input_state(seed, index[0], 0), s1 = sample_input_state(seed, index[1], 1),
             s3 = sample_input_state(seed, index[3], 3);
    const double x0 = sample_uniform(-1, 1, &s0), x1 = sample_normal(0, 1, &s1), x3 = sample_gamma(2, &s3);
    return x0 * (1.0 + x1 * x1) + 0.5 * x3;
}

TEST(Sobol, IsTheDesignItDescribes) {
    const int n = 3001, k = 2;
    const size_t rows_n = n, k_n = k;
    const uint64_t seed = 77;
    std::vector<double> fa(rows_n), fb(rows_n), fab[k];
    for (size_t i = 0; i < k_n; ++i) fab[i].resize(rows_n);
    for (size_t j = 0; j < rows_n; ++j) {
        // Row j owns simulations 2j and 2j + 1, so row 3 uses 6 and 7 and no two rows share an
        // input.
        const uint64_t a = 2 * j, b = a + 1;
        // Labels 2 and 3 stay on a even for B. As x3 is then equal across a row, it cancels in the
        // differences taken below, though it still adds to the variance.
        const uint64_t in_a[4] = {a, a, a, a}, in_b[4] = {b, b, a, a};
        fa[j] = mixed_replayed(seed, in_a);
        fb[j] = mixed_replayed(seed, in_b);
        for (size_t i = 0; i < k_n; ++i) {
            // AB_i is A with factor i alone taken from B: in row 3, AB_1 is {6, 7, 6, 6}.
            uint64_t in_ab[4] = {a, a, a, a};
            in_ab[i] = b;
            fab[i][j] = mixed_replayed(seed, in_ab);
        }
    }
    double mean = 0.0;
    // Mean and variance come from the 2n outcomes of A and B; the AB outcomes stay out of both.
    // Halving each row's two squares and dividing by n later is a division by 2n, not 2n - 1.
    for (size_t j = 0; j < rows_n; ++j) mean += fa[j] + fb[j];
    mean /= 2.0 * n;
    double variance = 0.0;
    for (size_t j = 0; j < rows_n; ++j)
        variance += ((fa[j] - mean) * (fa[j] - mean) + (fb[j] - mean) * (fb[j] - mean)) / 2;
    variance /= n;
    std::vector<sample_sensitivity> got(k_n), from_rows(k_n);
    ASSERT_EQ(sample_sobol(mixed, nullptr, k, seed, n, 3, got.data()), SAMPLING_OK);
    // The same design's outcomes handed to array_sobol: the same bits.
    std::vector<double> rows;
    // array_sobol takes row after row of k + 2 outcomes in the order f(A), f(B), f(AB_0), f(AB_1),
    // here 3001 * 4 = 12,004 values.
    for (size_t j = 0; j < rows_n; ++j) {
        rows.insert(rows.end(), {fa[j], fb[j]});
        for (size_t i = 0; i < k_n; ++i) rows.push_back(fab[i][j]);
    }
    ASSERT_EQ(array_sobol(rows.data(), n, k, 2, from_rows.data()), SAMPLING_OK);
    // The six fields are read as an array of doubles starting at first: two estimates, each
    // followed by its low and high ends.
    for (size_t i = 0; i < k_n; ++i)
        for (int f = 0; f < 6; ++f)
            EXPECT_EQ(stream::bits((&got[i].first)[f]), stream::bits((&from_rows[i].first)[f]))
                << i << " " << f;
    for (size_t i = 0; i < k_n; ++i) {
        double first = 0.0, total = 0.0;
        for (size_t j = 0; j < rows_n; ++j) {
            // For large n, f(AB_i) - f(A) averages to 0, so subtracting the mean from f(B) leaves
            // the expected value alone but does change a finite sum; it has to be there to agree
            // to 1e-12. The total needs no centring, being built from differences only.
            first += (fb[j] - mean) * (fab[i][j] - fa[j]);
            total += (fa[j] - fab[i][j]) * (fa[j] - fab[i][j]) / 2;
        }
        // A tolerance rather than equal bits, since this plain loop may round its sums differently
        // from the library.
        EXPECT_NEAR(got[i].first, first / n / variance, 1e-12) << i;
        EXPECT_NEAR(got[i].total, total / n / variance, 1e-12) << i;
    }
}

TEST(Sobol, SameBitsForEveryThreadCount) {
    const int n = 5000;
    std::vector<sample_sensitivity> one(3), other(3);
    ASSERT_EQ(sample_sobol(ishigami::model, nullptr, 3, 9, n, 1, one.data()), SAMPLING_OK);
    // The single-threaded result is the reference. Since 7 does not divide 5000, the rows cannot
    // be shared out equally there, and a sum that depended on the split could show up in the last
    // bits.
    for (int threads : {2, 7, 0}) {
        ASSERT_EQ(sample_sobol(ishigami::model, nullptr, 3, 9, n, threads, other.data()), SAMPLING_OK);
        for (size_t i = 0; i < 3; ++i) {
            const double *a = &one[i].first, *b = &other[i].first;
            for (int f = 0; f < 6; ++f)
                EXPECT_EQ(stream::bits(a[f]), stream::bits(b[f])) << "threads " << threads << " factor " << i;
        }
    }
}

// k (N0 + 2 N1): its indices do not depend on k, nor should the estimates.
double scaled_sum(void *context, sample_simulation *sim) {
    const double k = *static_cast<const double *>(context);
    return k * (sample_unit_normal(sample_input(sim, 0)) + 2.0 * sample_unit_normal(sample_input(sim, 1)));
}

TEST(Sobol, SameIndicesAtEveryScale) {
    const int n = 4000;
    // The context points at the lambda's own parameter, which lives until sample_sobol has
    // returned. The status check is an EXPECT because an ASSERT returns without a value, which a
    // lambda returning a vector cannot do.
    auto indices_at = [](double k) {
        std::vector<sample_sensitivity> s(2);
        EXPECT_EQ(sample_sobol(scaled_sum, &k, 2, 2026, n, 0, s.data()), SAMPLING_OK) << k;
        return s;
    };
    const std::vector<sample_sensitivity> at_one = indices_at(1.0);
    // Guards the reference: NaN or a collapsed interval at k = 1 fails here, before the other
    // scales are compared with it.
    ASSERT_GT(at_one[0].first_high - at_one[0].first_low, 0.01);
    struct scale {
        double k;
        bool exact;  // a power of two: the same bits
    };
    // Squaring outcomes as they stand would fail at the far scales: 1e-170 squared underflows to 0
    // and 1e300 squared overflows to infinity. A power of two changes only the exponent, and a
    // sign flip cancels in the products, so those rows ask for equal bits; other factors round
    // each outcome anew and get a relative tolerance.
    const std::vector<scale> table = {
        {1e-300, false}, {1e-170, false},  {1e-90, false},    {1e-12, false},    {1e77, false},
        {1e154, false},  {1e300, false},   {-3e200, false},   {0x1p-1000, true}, {0x1p-300, true},
        {0x1p500, true}, {0x1p1000, true}, {-0x1p-600, true}, {-1.0, true},
    };
    for (const scale &c : table) {
        const std::vector<sample_sensitivity> got = indices_at(c.k);
        for (size_t i = 0; i < 2; ++i)
            for (int f = 0; f < 6; ++f) {
                const double want = (&at_one[i].first)[f], x = (&got[i].first)[f];
                if (c.exact)
                    EXPECT_EQ(stream::bits(x), stream::bits(want))
                        << "k " << c.k << " factor " << i << " " << f;
                else
                    EXPECT_NEAR(x, want, 1e-12 * std::fabs(want))
                        << "k " << c.k << " factor " << i << " " << f;
            }
    }
}

// ---- Bad input -------------------------------------------------------------------

int calls_seen = 0;
// Counts its calls so that BadInput can show a rejected run never reached the model.
double count_calls(void *, sample_simulation *sim) {
    ++calls_seen;
    return sample_unit_uniform(sample_input(sim, 0));
}
// Draws an input and ignores it, so the run itself is in order but its outcomes have no variance.
double constant(void *, sample_simulation *sim) {
    sample_unit_uniform(sample_input(sim, 0));
    return 4.0;
}
double bad_label(void *, sample_simulation *sim) { return sample_unit_uniform(sample_input(sim, 5000)); }

// Walks from first to total_high by pointer, so it relies on the six doubles lying together in
// that order. An empty vector counts as all NaN.
bool all_nan(const std::vector<sample_sensitivity> &s) {
    for (const sample_sensitivity &x : s)
        for (const double *f = &x.first; f <= &x.total_high; ++f)
            if (!std::isnan(*f)) return false;
    return true;
}

TEST(Sobol, BadInput) {
    struct bad {
        std::string name;
        int expected;
        input_model_fn model;
        int factors, n;
        bool null_out;
    };
    const std::vector<bad> table = {
        {"no factors", SAMPLING_ERROR_COUNT, count_calls, 0, 100, false},
        {"more factors than labels", SAMPLING_ERROR_COUNT, count_calls, SAMPLING_INPUT_LABELS + 1, 100,
         false},
        {"one row", SAMPLING_ERROR_COUNT, count_calls, 2, 1, false},
        {"negative rows", SAMPLING_ERROR_COUNT, count_calls, 2, -4, false},
        {"null model", SAMPLING_ERROR_NULL, nullptr, 2, 100, false},
        {"null out", SAMPLING_ERROR_NULL, count_calls, 2, 100, true},
    };
    for (const bad &b : table) {
        calls_seen = 0;
        // Filled with ones so that a write would show: bad arguments must leave out untouched,
        // unlike a failure met during the run, which fills it with NaN.
        std::vector<sample_sensitivity> out(2, sample_sensitivity{1, 1, 1, 1, 1, 1});
        EXPECT_EQ(sample_sobol(b.model, nullptr, b.factors, 1, b.n, 2, b.null_out ? nullptr : out.data()),
                  b.expected)
            << b.name;
        EXPECT_EQ(calls_seen, 0) << b.name;
        EXPECT_EQ(out[0].first, 1.0) << b.name;
    }
    std::vector<sample_sensitivity> out(2);
    // Two rows of k + 2 = 4 outcomes, enough for the largest shape the calls below describe.
    const double rows[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(array_sobol(rows, 2, 0, 1, out.data()), SAMPLING_ERROR_COUNT);
    EXPECT_EQ(array_sobol(rows, 1, 2, 1, out.data()), SAMPLING_ERROR_COUNT);
    EXPECT_EQ(array_sobol(nullptr, 2, 2, 1, out.data()), SAMPLING_ERROR_NULL);
    EXPECT_EQ(array_sobol(rows, 2, 2, 1, nullptr), SAMPLING_ERROR_NULL);
    // A bad label comes to light only when the model asks for it, after the run has begun, so the
    // results are NaN as well as the status being an error.
    EXPECT_EQ(sample_sobol(bad_label, nullptr, 2, 1, 100, 2, out.data()), SAMPLING_ERROR_LABEL);
    EXPECT_TRUE(all_nan(out));
    // Zero variance would mean dividing 0 by 0. The status is still SAMPLING_OK, so a caller has
    // to look for NaN in the fields themselves.
    EXPECT_EQ(sample_sobol(constant, nullptr, 2, 1, 100, 2, out.data()), SAMPLING_OK);
    EXPECT_TRUE(all_nan(out)) << "no variance: no indices";
}

// Outcomes with no finite variance: NaN in every field, SAMPLING_OK.
TEST(Sobol, NoFiniteVarianceWritesNan) {
    const int n = 300, k = 2, width = k + 2;
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    // 300 rows of 4 outcomes, with columns 0 and 1 for f(A) and f(B) and 2 and 3 for f(AB_0) and
    // f(AB_1). The normal draws have an ordinary variance, so any NaN comes from the change
    // applied.
    std::vector<double> design(static_cast<size_t>(n * width));
    uint64_t s = 31;
    for (double &x : design) x = sample_normal(0, 1, &s);
    struct change {
        std::string name;
        int row;  // -1: every row
        std::vector<int> columns;
        double value;
    };
    // With f(A) and f(B) constant the variance is 0 although the AB columns still vary. A single
    // bad value in one factor's column turns every factor's fields to NaN, not just its own. Rows
    // 0 and 299 are the first and last.
    const std::vector<change> table = {
        // 0.1 summed 2n times is not 2n * 0.1: a mean of the sums is not
        // the outcome itself.
        {"constant outcomes", -1, {0, 1, 2, 3}, 0.1},
        {"f(A) and f(B) constant", -1, {0, 1}, 0.1},
        {"NaN in f(AB_1)", 17, {3}, nan},
        {"infinite f(A)", 299, {0}, inf},
        {"-infinity in f(AB_0)", 0, {2}, -inf},
    };
    for (const change &c : table) {
        // A fresh copy for each case, so that one change does not carry over into the next.
        std::vector<double> rows = design;
        for (int j = 0; j < n; ++j)
            if (c.row < 0 || c.row == j)
                for (int col : c.columns) rows[static_cast<size_t>(j * width + col)] = c.value;
        std::vector<sample_sensitivity> out(k);
        EXPECT_EQ(array_sobol(rows.data(), n, k, 2, out.data()), SAMPLING_OK) << c.name;
        EXPECT_TRUE(all_nan(out)) << c.name;
    }
}

// ---- Rank correlation ------------------------------------------------------------

TEST(RankCorrelation, HandWorkedCases) {
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    struct row {
        std::string name;
        std::vector<double> x, y;
        double rho;  // NaN: the result must be NaN
    };
    // Only order matters, so infinities rank like other values and the cubes give exactly the
    // ranks of 1 to 6. A constant x or a single value has no spread in its ranks, which leaves 0 /
    // 0, and a NaN has no place in the order; these give NaN.
    const std::vector<row> table = {
        // y's ranks 1, 2, 3.5, 5, 3.5: sum dx dy = 8, dx^2 = 10, dy^2 = 9.5.
        {"ties in y", {1, 2, 3, 4, 5}, {5, 6, 7, 8, 7}, 8 / std::sqrt(95.0)},
        {"monotone, not linear", {1, 2, 3, 4, 5, 6}, {1, 8, 27, 64, 125, 216}, 1.0},
        {"reversed, with infinities", {-inf, 0, 1, inf}, {3, 2, 1, 0}, -1.0},
        // x ranks 1.5, 1.5, 3, 4; y ranks 2, 1, 3.5, 3.5: sum dx dy = 4, dx^2 = dy^2 = 4.5.
        {"ties in both, -0 equal to 0", {0.0, -0.0, 2, 3}, {2, 1, 9, 9}, 4.0 / 4.5},
        {"two values", {1, 2}, {2, 1}, -1.0},
        {"constant x", {3, 3, 3}, {1, 2, 3}, nan},
        {"NaN in y", {1, 2, 3}, {1, nan, 3}, nan},
        {"one value", {1}, {1}, nan},
    };
    for (const row &r : table) {
        // NaN results are tested apart because NaN is never near anything, itself included.
        const double got = array_rank_correlation(r.x.data(), r.y.data(), static_cast<int>(r.x.size()));
        if (std::isnan(r.rho))
            EXPECT_TRUE(std::isnan(got)) << r.name << ": " << got;
        else
            EXPECT_NEAR(got, r.rho, 1e-15) << r.name;
    }
    const double x[] = {1, 2};
    // The function returns the correlation itself and has no status, so null arrays and a negative
    // count are also reported as NaN.
    EXPECT_TRUE(std::isnan(array_rank_correlation(nullptr, x, 2)));
    EXPECT_TRUE(std::isnan(array_rank_correlation(x, nullptr, 2)));
    EXPECT_TRUE(std::isnan(array_rank_correlation(x, x, -1)));
}

}  // namespace
