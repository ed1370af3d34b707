// Parameters outside the distributions' domains: every case returns at once
// with the documented kind of value, and the state moves by the documented
// number of steps (the suite's timeout catches a hang).  The summaries that
// return a value take their rows in that table too; the operations that
// return a status code (model runs, runs until precise, the Sobol' indices,
// the quantiles, intervals and histogram) have a table of their own: each
// bad input gives its documented code, and calls and writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "sampling/sampling.h"
#include "stream.h"

namespace {

// Both constants have static storage, so the captureless lambdas in the tables below can name
// them. Inside this namespace the plain name nan finds this double before the global nan()
// function that <cmath> may declare, so code moved out of the namespace would pick up something
// else.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// What a row may expect of a result. Exact kinds suit results fixed by the parameters. The loose
// ones suit results that depend on the number drawn: normal(0, inf) is +inf or -inf by the sign of
// the draw, and to(0, 10) may be 0 or NaN.
enum class kind {
    not_a_number,
    pos_inf,
    neg_inf,
    inf_either,
    nan_or_inf,
    zero_or_nan,
    zero,
    one,
    finite,
    unit,
    whole
};

// Serves as a one-element list of values and of weights alike. Any count passed along with it must
// be 1 or a refused one, since there is no second element to read.
const double unit_weight[] = {1.0};
// Weights whose total is +-inf; the values are the weights' indices.
const double three_values[] = {0, 1, 2}, infinite_first[] = {inf, 1, 1}, infinite_last[] = {1, 1, -inf},
             overflowing[] = {1e308, 1e308, 1e308};

// Tells whether x is of kind k. NaN compares false with everything, itself included, so the kinds
// that accept it have to ask isnan, and the others reject it without a separate test.
bool is(kind k, double x) {
    switch (k) {
        case kind::not_a_number:
            return std::isnan(x);
        case kind::pos_inf:
            return x == inf;
        case kind::neg_inf:
            return x == -inf;
        case kind::inf_either:
            return std::isinf(x);
        case kind::nan_or_inf:
            return std::isnan(x) || std::isinf(x);
        case kind::zero_or_nan:
            // Unlike kind::zero, this one lets -0.0 through, because -0.0 == 0.0 is true.
            return std::isnan(x) || x == 0.0;
        case kind::zero:
            // The signbit test is what rejects -0.0, which compares equal to 0.0. A row such as
            // exponential(inf) therefore demands a positive zero.
            return x == 0.0 && !std::signbit(x);
        case kind::one:
            return x == 1.0;
        case kind::whole:
            // The isfinite test is needed because floor(inf) == inf, so infinity would otherwise
            // count as whole. The kind fits counts too large or too variable to name, such as
            // poisson(2^52).
            return std::isfinite(x) && x >= 0.0 && std::floor(x) == x;
        case kind::finite:
            return std::isfinite(x);
        case kind::unit:
            // Both ends belong to the interval, so beta(1e300, 1) may round to exactly 1. NaN
            // fails both comparisons.
            return x >= 0.0 && x <= 1.0;
    }
    // Reached just for a value that matches no enumerator, as each case above returns.
    return false;
}

constexpr int varies = -1;  // the gamma family: some steps, as many as its candidates take

// One row of the table: a call, the kind of value it must give, and how far it must move the
// state. The test runs the call several times, so draw must depend on nothing but the state it is
// handed.
struct bad_case {
    std::string name;
    // Receives the address of the test's state. The summaries leave the pointer unnamed and
    // unused, which is why their rows expect 0 steps.
    std::function<double(uint64_t *)> draw;
    kind result;
    // The exact number of steps from the starting state, or varies. With 0 the state must come
    // back unchanged, so a refused parameter may not use up a draw; normal(NaN, 1) by contrast
    // must still take its 2.
    int steps;
};

// The step counts separate parameters refused up front from bad values that travel through the
// arithmetic. The beta rows show both: beta(0, 0) must leave the state alone, as gamma(0) does,
// while beta(-1, 3) must move it although the result is NaN too. The laplace rows fit shapes one
// above the arguments: -1 gives the shape 0 of the row's name, and laplace(0, 0) has shapes 1 and
// 1, hence a value in [0, 1].
std::vector<bad_case> cases() {
    // Several arguments sit exactly on an edge. Doubles from 2^52 to 2^53 are 1 apart, so 2^52 + 1
    // is the next one above the largest accepted Poisson mean. Above 2^53 they are 2 apart, so the
    // binomial row adds 2; adding 1 would round back to 2^53, which is accepted. 5e-324 is the
    // smallest subnormal, and half of it rounds to 0. The array overflowing holds three equal
    // values, so it also serves as the constant y of a rank correlation.
    return {
        {"uniform(NaN, 1)", [](uint64_t *s) { return sample_uniform(nan, 1, s); }, kind::not_a_number, 1},
        {"uniform(0, NaN)", [](uint64_t *s) { return sample_uniform(0, nan, s); }, kind::not_a_number, 1},
        {"uniform(0, inf)", [](uint64_t *s) { return sample_uniform(0, inf, s); }, kind::pos_inf, 1},
        {"uniform(0, -inf)", [](uint64_t *s) { return sample_uniform(0, -inf, s); }, kind::neg_inf, 1},
        {"uniform(-inf, 0)", [](uint64_t *s) { return sample_uniform(-inf, 0, s); }, kind::not_a_number, 1},
        {"uniform(inf, inf)", [](uint64_t *s) { return sample_uniform(inf, inf, s); }, kind::not_a_number, 1},
        {"uniform(5, 1): reversed", [](uint64_t *s) { return sample_uniform(5, 1, s); }, kind::finite, 1},
        {"normal(NaN, 1)", [](uint64_t *s) { return sample_normal(nan, 1, s); }, kind::not_a_number, 2},
        {"normal(0, NaN)", [](uint64_t *s) { return sample_normal(0, nan, s); }, kind::not_a_number, 2},
        {"normal(inf, 1)", [](uint64_t *s) { return sample_normal(inf, 1, s); }, kind::pos_inf, 2},
        {"normal(-inf, 1)", [](uint64_t *s) { return sample_normal(-inf, 1, s); }, kind::neg_inf, 2},
        {"normal(0, inf)", [](uint64_t *s) { return sample_normal(0, inf, s); }, kind::inf_either, 2},
        {"normal(0, -1): mirrored", [](uint64_t *s) { return sample_normal(0, -1, s); }, kind::finite, 2},
        {"unit normal", sample_unit_normal, kind::finite, 2},
        {"lognormal(NaN, 1)", [](uint64_t *s) { return sample_lognormal(nan, 1, s); }, kind::not_a_number, 2},
        {"lognormal(0, NaN)", [](uint64_t *s) { return sample_lognormal(0, nan, s); }, kind::not_a_number, 2},
        {"lognormal(inf, 1)", [](uint64_t *s) { return sample_lognormal(inf, 1, s); }, kind::pos_inf, 2},
        {"lognormal(-inf, 1)", [](uint64_t *s) { return sample_lognormal(-inf, 1, s); }, kind::zero, 2},
        {"lognormal(1000, 1): overflows", [](uint64_t *s) { return sample_lognormal(1000, 1, s); },
         kind::pos_inf, 2},
        {"interval(NaN, 1)", [](uint64_t *s) { return sample_normal_from_90_ci(nan, 1, s); },
         kind::not_a_number, 2},
        {"interval(0, NaN)", [](uint64_t *s) { return sample_normal_from_90_ci(0, nan, s); },
         kind::not_a_number, 2},
        {"interval(-inf, inf)", [](uint64_t *s) { return sample_normal_from_90_ci(-inf, inf, s); },
         kind::not_a_number, 2},
        {"interval(0, inf)", [](uint64_t *s) { return sample_normal_from_90_ci(0, inf, s); },
         kind::nan_or_inf, 2},
        {"interval(1, 0): mirrored", [](uint64_t *s) { return sample_normal_from_90_ci(1, 0, s); },
         kind::finite, 2},
        {"to(0, 10)", [](uint64_t *s) { return sample_to(0, 10, s); }, kind::zero_or_nan, 2},
        {"to(-1, 10)", [](uint64_t *s) { return sample_to(-1, 10, s); }, kind::not_a_number, 2},
        {"to(10, -1)", [](uint64_t *s) { return sample_to(10, -1, s); }, kind::not_a_number, 2},
        {"to(NaN, 10)", [](uint64_t *s) { return sample_to(nan, 10, s); }, kind::not_a_number, 2},
        {"to(10, inf)", [](uint64_t *s) { return sample_to(10, inf, s); }, kind::nan_or_inf, 2},
        {"to(10, 1): mirrored", [](uint64_t *s) { return sample_to(10, 1, s); }, kind::finite, 2},
        {"gamma(NaN)", [](uint64_t *s) { return sample_gamma(nan, s); }, kind::not_a_number, 0},
        {"gamma(0)", [](uint64_t *s) { return sample_gamma(0, s); }, kind::not_a_number, 0},
        {"gamma(-2)", [](uint64_t *s) { return sample_gamma(-2, s); }, kind::not_a_number, 0},
        {"gamma(-inf)", [](uint64_t *s) { return sample_gamma(-inf, s); }, kind::not_a_number, 0},
        {"gamma(1e-300): underflows", [](uint64_t *s) { return sample_gamma(1e-300, s); }, kind::zero,
         varies},
        {"gamma(1e300)", [](uint64_t *s) { return sample_gamma(1e300, s); }, kind::finite, varies},
        {"gamma(inf)", [](uint64_t *s) { return sample_gamma(inf, s); }, kind::pos_inf, varies},
        {"beta(NaN, 2)", [](uint64_t *s) { return sample_beta(nan, 2, s); }, kind::not_a_number, varies},
        {"beta(2, NaN)", [](uint64_t *s) { return sample_beta(2, nan, s); }, kind::not_a_number, varies},
        {"beta(0, 0)", [](uint64_t *s) { return sample_beta(0, 0, s); }, kind::not_a_number, 0},
        {"beta(-1, 3)", [](uint64_t *s) { return sample_beta(-1, 3, s); }, kind::not_a_number, varies},
        {"beta(1e-300, 1e-300): 0/0", [](uint64_t *s) { return sample_beta(1e-300, 1e-300, s); },
         kind::not_a_number, varies},
        {"beta(1e300, 1)", [](uint64_t *s) { return sample_beta(1e300, 1, s); }, kind::unit, varies},
        {"beta(inf, 1): inf/inf", [](uint64_t *s) { return sample_beta(inf, 1, s); }, kind::not_a_number,
         varies},
        {"laplace(NaN, 0)", [](uint64_t *s) { return sample_laplace(nan, 0, s); }, kind::not_a_number,
         varies},
        {"laplace(-1, 0): shape 0", [](uint64_t *s) { return sample_laplace(-1, 0, s); }, kind::not_a_number,
         varies},
        {"laplace(-3, -3)", [](uint64_t *s) { return sample_laplace(-3, -3, s); }, kind::not_a_number, 0},
        {"laplace(0, 0)", [](uint64_t *s) { return sample_laplace(0, 0, s); }, kind::unit, varies},
        {"laplace(inf, 0)", [](uint64_t *s) { return sample_laplace(inf, 0, s); }, kind::not_a_number,
         varies},
        // The elicited distributions: outside a domain NaN, no steps; at its
        // edges the documented value.
        {"pert(0, 2, 1): mode above", [](uint64_t *s) { return sample_pert(0, 2, 1, s); }, kind::not_a_number,
         0},
        {"pert(0, -1, 1): mode below", [](uint64_t *s) { return sample_pert(0, -1, 1, s); },
         kind::not_a_number, 0},
        {"pert(1, 1, 0): reversed", [](uint64_t *s) { return sample_pert(1, 1, 0, s); }, kind::not_a_number,
         0},
        {"pert(NaN, 0, 1)", [](uint64_t *s) { return sample_pert(nan, 0, 1, s); }, kind::not_a_number, 0},
        {"pert(0, NaN, 1)", [](uint64_t *s) { return sample_pert(0, nan, 1, s); }, kind::not_a_number, 0},
        {"pert(0, 1, inf)", [](uint64_t *s) { return sample_pert(0, 1, inf, s); }, kind::not_a_number, 0},
        {"pert(-1e308, 0, 1e308): width overflows",
         [](uint64_t *s) { return sample_pert(-1e308, 0, 1e308, s); }, kind::not_a_number, 0},
        {"pert(0, 0, 1): mode at low", [](uint64_t *s) { return sample_pert(0, 0, 1, s); }, kind::unit,
         varies},
        {"pert(0, 1, 1): mode at high", [](uint64_t *s) { return sample_pert(0, 1, 1, s); }, kind::unit,
         varies},
        {"triangular(0, 2, 1): mode above", [](uint64_t *s) { return sample_triangular(0, 2, 1, s); },
         kind::not_a_number, 0},
        {"triangular(1, 1, 0): reversed", [](uint64_t *s) { return sample_triangular(1, 1, 0, s); },
         kind::not_a_number, 0},
        {"triangular(0, NaN, 1)", [](uint64_t *s) { return sample_triangular(0, nan, 1, s); },
         kind::not_a_number, 0},
        {"triangular(-inf, 0, 1)", [](uint64_t *s) { return sample_triangular(-inf, 0, 1, s); },
         kind::not_a_number, 0},
        {"discrete of none", [](uint64_t *s) { return sample_discrete(nullptr, nullptr, 0, s); },
         kind::not_a_number, 0},
        {"discrete with null values", [](uint64_t *s) { return sample_discrete(nullptr, unit_weight, 1, s); },
         kind::not_a_number, 0},
        {"discrete with null weights",
         [](uint64_t *s) { return sample_discrete(unit_weight, nullptr, 1, s); }, kind::not_a_number, 0},
        {"discrete with weights {inf, 1, 1}",
         [](uint64_t *s) { return sample_discrete(three_values, infinite_first, 3, s); }, kind::not_a_number,
         0},
        {"discrete with weights {1, 1, -inf}",
         [](uint64_t *s) { return sample_discrete(three_values, infinite_last, 3, s); }, kind::not_a_number,
         0},
        {"discrete whose weights' total overflows",
         [](uint64_t *s) { return sample_discrete(three_values, overflowing, 3, s); }, kind::not_a_number, 0},
        {"bernoulli(NaN)", [](uint64_t *s) { return sample_bernoulli(nan, s); }, kind::not_a_number, 0},
        {"bernoulli(-inf): never", [](uint64_t *s) { return sample_bernoulli(-inf, s); }, kind::zero, 1},
        {"bernoulli(2): always", [](uint64_t *s) { return sample_bernoulli(2, s); }, kind::one, 1},
        {"exponential(0)", [](uint64_t *s) { return sample_exponential(0, s); }, kind::not_a_number, 0},
        {"exponential(-1)", [](uint64_t *s) { return sample_exponential(-1, s); }, kind::not_a_number, 0},
        {"exponential(NaN)", [](uint64_t *s) { return sample_exponential(nan, s); }, kind::not_a_number, 0},
        {"exponential(inf)", [](uint64_t *s) { return sample_exponential(inf, s); }, kind::zero, 1},
        {"exponential(1e-310): overflows", [](uint64_t *s) { return sample_exponential(1e-310, s); },
         kind::pos_inf, 1},
        {"weibull(0, 1)", [](uint64_t *s) { return sample_weibull(0, 1, s); }, kind::not_a_number, 0},
        {"weibull(NaN, 1)", [](uint64_t *s) { return sample_weibull(nan, 1, s); }, kind::not_a_number, 0},
        {"weibull(1, 0)", [](uint64_t *s) { return sample_weibull(1, 0, s); }, kind::not_a_number, 0},
        {"weibull(1, -2)", [](uint64_t *s) { return sample_weibull(1, -2, s); }, kind::not_a_number, 0},
        {"weibull(1, inf)", [](uint64_t *s) { return sample_weibull(1, inf, s); }, kind::not_a_number, 0},
        {"poisson(-1)", [](uint64_t *s) { return sample_poisson(-1, s); }, kind::not_a_number, 0},
        {"poisson(NaN)", [](uint64_t *s) { return sample_poisson(nan, s); }, kind::not_a_number, 0},
        {"poisson(inf)", [](uint64_t *s) { return sample_poisson(inf, s); }, kind::not_a_number, 0},
        {"poisson(2^52 + 1): above the counts", [](uint64_t *s) { return sample_poisson(0x1p52 + 1, s); },
         kind::not_a_number, 0},
        {"poisson(0)", [](uint64_t *s) { return sample_poisson(0, s); }, kind::zero, 1},
        {"poisson(2^52)", [](uint64_t *s) { return sample_poisson(0x1p52, s); }, kind::whole, varies},
        {"poisson(1e-300)", [](uint64_t *s) { return sample_poisson(1e-300, s); }, kind::zero, 1},
        {"binomial(-1, 0.5)", [](uint64_t *s) { return sample_binomial(-1, 0.5, s); }, kind::not_a_number, 0},
        {"binomial(2.5, 0.5): not whole", [](uint64_t *s) { return sample_binomial(2.5, 0.5, s); },
         kind::not_a_number, 0},
        {"binomial(NaN, 0.5)", [](uint64_t *s) { return sample_binomial(nan, 0.5, s); }, kind::not_a_number,
         0},
        {"binomial(inf, 0.5)", [](uint64_t *s) { return sample_binomial(inf, 0.5, s); }, kind::not_a_number,
         0},
        {"binomial(2^53 + 2, 0.5)", [](uint64_t *s) { return sample_binomial(0x1p53 + 2, 0.5, s); },
         kind::not_a_number, 0},
        {"binomial(10, -0.1)", [](uint64_t *s) { return sample_binomial(10, -0.1, s); }, kind::not_a_number,
         0},
        {"binomial(10, 1.5)", [](uint64_t *s) { return sample_binomial(10, 1.5, s); }, kind::not_a_number, 0},
        {"binomial(10, NaN)", [](uint64_t *s) { return sample_binomial(10, nan, s); }, kind::not_a_number, 0},
        {"binomial(10, 0)", [](uint64_t *s) { return sample_binomial(10, 0, s); }, kind::zero, 1},
        {"binomial(1, 1)", [](uint64_t *s) { return sample_binomial(1, 1, s); }, kind::one, 1},
        {"binomial(0, 0.5)", [](uint64_t *s) { return sample_binomial(0, 0.5, s); }, kind::zero, 1},
        {"binomial(2^53, 0.5)", [](uint64_t *s) { return sample_binomial(0x1p53, 0.5, s); }, kind::whole,
         varies},
        {"binomial(2^53, 2^-60)", [](uint64_t *s) { return sample_binomial(0x1p53, 0x1p-60, s); }, kind::zero,
         1},
        {"student t(0)", [](uint64_t *s) { return sample_student_t(0, s); }, kind::not_a_number, 0},
        {"student t(-3)", [](uint64_t *s) { return sample_student_t(-3, s); }, kind::not_a_number, 0},
        {"student t(NaN)", [](uint64_t *s) { return sample_student_t(nan, s); }, kind::not_a_number, 0},
        {"student t(5e-324): half is 0", [](uint64_t *s) { return sample_student_t(5e-324, s); },
         kind::not_a_number, 0},
        {"student t(inf): the normal", [](uint64_t *s) { return sample_student_t(inf, s); }, kind::finite, 2},
        {"student t(1e300)", [](uint64_t *s) { return sample_student_t(1e300, s); }, kind::finite, varies},
        // Summaries that return a value, and take no state.
        {"rank correlation of no values",
         [](uint64_t *) { return array_rank_correlation(three_values, three_values, 0); }, kind::not_a_number,
         0},
        {"rank correlation with a constant y",
         [](uint64_t *) { return array_rank_correlation(three_values, overflowing, 3); }, kind::not_a_number,
         0},
        {"rank correlation with an infinity",
         [](uint64_t *) { return array_rank_correlation(three_values, infinite_first, 3); }, kind::finite, 0},
        {"histogram edge of -1 bins", [](uint64_t *) { return array_histogram_edge(0, 1, -1, 0); },
         kind::not_a_number, 0},
        {"histogram edge of INT_MIN bins", [](uint64_t *) { return array_histogram_edge(0, 1, INT_MIN, 0); },
         kind::not_a_number, 0},
        {"histogram edge at i = INT_MIN",
         [](uint64_t *) { return array_histogram_edge(0, 1, INT_MAX, INT_MIN); }, kind::not_a_number, 0},
        {"normal quantile(-inf)", [](uint64_t *) { return sampling_normal_quantile(-inf); },
         kind::not_a_number, 0},
    };
}

// Each row runs from an ordinary state and from the two extremes, 0 and 2^64 - 1, and its kind
// must hold for all three. Some rows rest on likely outcomes at these fixed starts: binomial(2^53,
// 2^-60) has mean 2^-7, so about one draw in 128 is not 0. A new start value can therefore make
// such a row fail with no change in the library.
TEST(BadInputs, DocumentedResultsAndSteps) {
    for (const bad_case &c : cases()) {
        for (uint64_t start : {uint64_t{1000}, uint64_t{0}, ~uint64_t{0}}) {
            uint64_t s = start;
            const double x = c.draw(&s);
            // The start is printed with the name because a row may hold from one state and fail
            // from another.
            EXPECT_TRUE(is(c.result, x)) << c.name << " from " << start << " gave " << x;
            const uint64_t from = start;
            // With varies the test can ask no more than that the state moved. The branch must come
            // before the exact comparison, where -1 cast to uint64_t would ask for 2^64 - 1 steps.
            if (c.steps == varies)
                EXPECT_NE(s, from) << c.name;
            else
                EXPECT_EQ(s, stream::advanced(from, static_cast<uint64_t>(c.steps)))
                    << c.name << " from " << start;
        }
    }
}

// Counts of 0 and below for every array operation and every fill.
TEST(BadInputs, CountsBelowOne) {
    // One cell is both input and output of every call below. With no count above 0 nothing may be
    // read or written, so a single cell is enough, and its 7.0 must survive.
    double cell = 7.0;
    // The large negative count is there beside -1 so that code which turned a count into a size or
    // an offset would land far from the cell.
    for (int n : {0, -1, -1000000}) {
        uint64_t s = 1000;
        EXPECT_EQ(array_sum(&cell, n), 0.0);
        // The expected values agree with an empty sum divided by n: 0/0 is NaN at n = 0, while
        // 0/-1 is -0.0, which the comparison with 0.0 accepts.
        EXPECT_TRUE(n == 0 ? std::isnan(array_mean(&cell, n)) : array_mean(&cell, n) == 0.0);
        // The same split as for the mean: NaN at n = 0, and a zero of either sign for negative
        // counts.
        EXPECT_TRUE(n == 0 ? std::isnan(array_std(&cell, n)) : array_std(&cell, n) == 0.0);
        // Runs in place, with one pointer as source and destination. It is judged by the check on
        // cell at the end of the loop body.
        array_cumsum(&cell, &cell, n);
        // From here on all the fills share one state and one cell, which are checked once per
        // count at the end. A failure there gives n but not the culprit; to find it, repeat the
        // two checks between the calls. A new fill belongs in this run, before those checks.
        sample_fill_unit_uniform(&cell, n, 2, &s);
        sample_fill_uniform(0, 1, &cell, n, 2, &s);
        sample_fill_unit_normal(&cell, n, 2, &s);
        sample_fill_normal(0, 1, &cell, n, 2, &s);
        sample_fill_lognormal(0, 1, &cell, n, 2, &s);
        sample_fill_normal_from_90_ci(0, 1, &cell, n, 2, &s);
        sample_fill_to(1, 2, &cell, n, 2, &s);
        sample_fill_gamma(2, &cell, n, 2, &s);
        sample_fill_beta(2, 3, &cell, n, 2, &s);
        sample_fill_laplace(2, 3, &cell, n, 2, &s);
        sample_fill_pert(0, 1, 2, &cell, n, 2, &s);
        sample_fill_triangular(0, 1, 2, &cell, n, 2, &s);
        // The values and the weight are valid, so the count of draws is the one thing that can
        // stop this fill. The sample_discrete call further down instead varies the count of
        // values.
        sample_fill_discrete(unit_weight, unit_weight, 1, &cell, n, 2, &s);
        sample_fill_bernoulli(0.5, &cell, n, 2, &s);
        sample_fill_exponential(1, &cell, n, 2, &s);
        sample_fill_weibull(1, 1, &cell, n, 2, &s);
        sample_fill_poisson(3, &cell, n, 2, &s);
        sample_fill_poisson(30, &cell, n, 2, &s);
        sample_fill_binomial(10, 0.5, &cell, n, 2, &s);
        sample_fill_binomial(100, 0.5, &cell, n, 2, &s);
        sample_fill_student_t(3, &cell, n, 2, &s);
        // HUGE_VAL is +infinity in IEEE arithmetic. The case table expects the infinite t to take
        // exactly 2 steps, as the normal does, and a finite one to take a varying number, so both
        // are filled here.
        sample_fill_student_t(HUGE_VAL, &cell, n, 2, &s);
        // Here n is the number of values to choose from, not of draws. The result must be NaN with
        // the state left alone, as in the "discrete of none" row.
        EXPECT_TRUE(std::isnan(sample_discrete(unit_weight, unit_weight, n, &s)));
        const sampler_fn one[] = {sample_unit_uniform};
        const double w[] = {1.0};
        // A mixture of no samplers has nothing to call, so it too gives NaN, and the state check
        // below shows that it took no draw.
        EXPECT_TRUE(std::isnan(sample_mixture(one, w, n, &s)));
        EXPECT_EQ(cell, 7.0) << n;
        // s was set to 1000 at the top of this round, so any step taken by any call above shows up
        // here.
        EXPECT_EQ(s, 1000u) << n;
    }
}

// The two samplers return different constants, so the result tells which one was picked. Neither
// touches the state, so whatever movement the test sees belongs to the mixture itself.
double first(uint64_t *) { return 1.0; }
double second(uint64_t *) { return 2.0; }

// Mixture weights that do not form a distribution still pick a given sampler.
TEST(BadInputs, MixtureWeights) {
    const sampler_fn two[] = {first, second};
    // Each row pairs the weights with the results allowed for them, 1 for the first sampler and 2
    // for the second. The outcomes fit a draw compared with running totals divided by the whole:
    // {1, -1} gives 1/0 = +inf, above any draw, so the first is picked, whereas {0, 0} gives 0/0 =
    // NaN, below which no draw compares, so the choice falls to the last.
    const std::vector<std::pair<std::vector<double>, std::vector<double>>> table = {
        {{0, 0}, {2}},                       // all zero: the last
        {{nan, 1}, {2}},                     // NaN: the last
        {{1, nan}, {2}}, {{-1, 3}, {1, 2}},  // negative but a positive total: proceeds
        {{1, -1}, {1}},                      // cancelling: +inf first
        {{-1, 1}, {2}},                      // cancelling: -inf first, then NaN
        {{inf, -inf}, {2}},                  // a NaN total: the last
    };  // an infinite total calls nothing (test_mixture.cpp)
    for (const auto &[w, allowed] : table) {
        // The 199 starts give each row many different draws, so a pick that goes wrong for just
        // part of the range has a chance to show.
        for (uint64_t start = 1; start < 200; ++start) {
            uint64_t s = start;
            const double got = sample_mixture(two, w.data(), 2, &s);
            // Membership rather than equality, since {-1, 3} allows either sampler. The other rows
            // list a single result.
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), got), allowed.end()) << w[0] << ", " << w[1];
            // Exactly one step whatever the weights: the choice costs one draw even when the total
            // is zero or NaN, and the constant samplers add none.
            EXPECT_EQ(s, stream::advanced(start, 1));
        }
    }
}

// ---- Operations that return a status code ---------------------------------------

constexpr double unset = -12345.0;  // what the fixture's outputs hold before a call

// What a row's call may read and write: a small array of data, outputs
// that start unset, and the count of model calls.
struct status_fixture {
    // The values are deliberately out of order, so that a call which sorted or partly sorted them
    // before refusing is caught by the comparison with a fresh copy. The wrappers below pass the
    // length 8 as a literal, so keep the two in step.
    std::vector<double> data = {3, 1, 2, 5, 4, 8, 7, 6};
    std::vector<double> probabilities = {0.5, 0.25, 0.75, 0.1};
    // Built with parentheses because braces would make a vector of the two elements 16 and unset,
    // not sixteen copies of unset.
    std::vector<double> out = std::vector<double>(16, unset);
    // 99 rather than 0, so that a histogram which cleared its counts before refusing is noticed.
    // left_out starts at 99 for the same reason.
    std::vector<uint64_t> counts = std::vector<uint64_t>(8, 99);
    uint64_t left_out = 99;
    std::vector<sample_sensitivity> indices =
        std::vector<sample_sensitivity>(4, {unset, unset, unset, unset, unset, unset});
    // A count of finished simulations is not negative, so -7 means that nobody wrote here. That
    // keeps it apart from the 0 which a refused sample_model_until stores.
    int done = -7;
    int calls = 0;  // the rows' models run on one thread
    // Gives a pointer into the input, so that a row can place an output on top of the data it is
    // computed from.
    double *data_at(int i) { return data.data() + i; }
};

// Compares all six numbers of a set of indices by value. This works because unset is an ordinary
// number; had the fixture been filled with NaN, two untouched entries would compare unequal.
bool same(const sample_sensitivity &a, const sample_sensitivity &b) {
    return a.first == b.first && a.first_low == b.first_low && a.first_high == b.first_high &&
           a.total == b.total && a.total_low == b.total_low && a.total_high == b.total_high;
}

// Nothing called, nothing written or reordered, but *done set to `done`
// (sample_model_until zeroes it even when it refuses) and out[0 .. nan_out)
// NaN (the quantiles' documented results when there is nothing to read).
bool untouched_but(const status_fixture &f, int done, int nan_out) {
    // A newly built fixture serves as the expected state, so a change to the starting values above
    // needs no matching change here.
    const status_fixture fresh;
    // Entries below nan_out must be NaN and the rest still unset. With nan_out = 2, out[0] and
    // out[1] must have been written and out[2] to out[15] must not.
    for (int i = 0; i < static_cast<int>(f.out.size()); ++i)
        if (i < nan_out ? !std::isnan(f.out[static_cast<size_t>(i)]) : f.out[static_cast<size_t>(i)] != unset)
            return false;
    // Vector equality compares position by position, so reordered data fails even though the same
    // values are present. done is compared with the argument and not with the fresh fixture, since
    // some refusals are meant to change it.
    return f.calls == 0 && f.data == fresh.data && f.probabilities == fresh.probabilities &&
           f.counts == fresh.counts && f.left_out == fresh.left_out && f.done == done &&
           std::equal(f.indices.begin(), f.indices.end(), fresh.indices.begin(), same);
}

// The -7 here and in first_two_nan repeats the fixture's starting value of done; change them
// together.
bool untouched(const status_fixture &f) { return untouched_but(f, -7, 0); }
bool done_zeroed(const status_fixture &f) { return untouched_but(f, 0, 0); }
// Matches rows that ask for exactly two quantiles. A row with another k would need its own count
// of NaN results.
bool first_two_nan(const status_fixture &f) { return untouched_but(f, -7, 2); }

// A model that counts its runs. The context must be the address of a status_fixture, as the
// wrappers and the sample_sobol rows pass it, because the cast from void* cannot check this. The
// count is raised before the simulation is used, so a call is recorded whatever follows.
double counted_input(void *context, sample_simulation *sim) {
    ++static_cast<status_fixture *>(context)->calls;
    return sample_unit_uniform(sample_input(sim, 0));
}

// The row form of the same model, counting through counted_input. It fills a single column, so it
// needs k of at least 1; the rows with k = 0 or below expect a refusal before it is called.
void counted_rows(void *context, sample_simulation *sim, double *row) {
    row[0] = counted_input(context, sim);
}

// One row of the status table. The call gets the fixture by reference, and after then inspects
// that same fixture, so both what was returned and what was left behind are judged.
struct status_case {
    std::string name;
    std::function<int(status_fixture &)> call;
    int code;
    // A row that gives no fourth member gets untouched, the strictest check. Just the runs until
    // precise and the quantiles with nothing to read name another.
    std::function<bool(const status_fixture &)> after = untouched;
};

// The labelled runs over simulations [first, first + n), one thread.
int inputs_run(status_fixture &f, sample_input_model_fn model, double *out, uint64_t first, int n) {
    return sample_model_inputs(model, &f, 1, first, out, n, 1);
}

// The counterpart of inputs_run for models that write k values per simulation. k is passed on
// unchecked, so the rows can hand the library 0 or INT_MIN.
int input_rows_run(status_fixture &f, sample_input_model_rows_fn model, int k, double *out, uint64_t first,
                   int n) {
    return sample_model_inputs_rows(model, &f, k, 1, first, out, n, 1);
}

// sample_model_until of the counted model, to at most 64 simulations.
int until_run(status_fixture &f, sample_precision target, int start, int limit = 64) {
    // target is taken by value, so rows can pass a temporary and its address still holds for the
    // whole call. The results go to f.out and the count to f.done, the two places the done_zeroed
    // check looks at.
    return sample_model_until(counted_input, &f, 1, &target, start, limit, f.out.data(), &f.done, 1);
}

// Leaves confidence and half width to the row and fixes the rest, so that a refusal can be traced
// to one of those two.
sample_precision mean_target(double confidence, double half_width) {
    return {SAMPLING_WATCH_MEAN, 0.0, confidence, half_width, 0};
}

// A target with every member in range. The rows with a bad start or limit use it so that their
// count error cannot come from the target.
sample_precision median_target() { return {SAMPLING_WATCH_QUANTILE, 0.5, 0.9, 0.01, 1}; }

// Starts from the good median target and spoils p alone, so the range error of those rows is due
// to p.
sample_precision with_p(double p) {
    sample_precision t = median_target();
    t.p = p;
    return t;
}

// The median at confidence 0.9 over all eight values is a sound request, which leaves the three
// pointers as the only thing a row can get wrong. Several rows pass a null coverage and still
// expect the overlap code.
int quantile_interval_into(status_fixture &f, double *low, double *high, double *coverage) {
    return array_quantile_interval(f.data.data(), 8, 0.5, 0.9, low, high, coverage);
}

int mean_interval_into(status_fixture &f, double *low, double *high) {
    return array_mean_interval(f.data.data(), 8, 0.9, low, high);
}

// With 4 bins the counts occupy counts[0] to counts[3]. The row that puts left_out at &f.counts[3]
// thus collides with the last bin, while &f.counts[4] would be clear of them.
int histogram_into(status_fixture &f, double low, double high, int bins, uint64_t *counts,
                   uint64_t *left_out) {
    return array_histogram(f.data.data(), 8, low, high, bins, counts, left_out);
}

std::vector<status_case> status_cases() {
    // These two locals are used inside lambdas that capture nothing. That is allowed as long as
    // just their constant value is read; binding one to a reference would need a capture.
    constexpr uint64_t streams = SAMPLING_MODEL_STREAMS;
    constexpr int labels = SAMPLING_INPUT_LABELS;
    // The range rows sit on the edges. Starting at streams - 1 with n = 2 uses simulations streams
    // - 1 and streams, and the second does not exist. Starting at 2^64 - 2 with n = 4 makes first
    // + n wrap to 2, which would look small enough if the sum were compared directly. The row with
    // n = 0 shows that first is checked even when nothing is to run.
    return {
        // Labelled-input runs (plain runs: test_model.cpp).
        {"inputs: n < 0", [](status_fixture &f) { return inputs_run(f, counted_input, f.out.data(), 0, -1); },
         SAMPLING_ERROR_COUNT},
        {"inputs: null model", [](status_fixture &f) { return inputs_run(f, nullptr, f.out.data(), 0, 4); },
         SAMPLING_ERROR_NULL},
        {"inputs: null out", [](status_fixture &f) { return inputs_run(f, counted_input, nullptr, 0, 4); },
         SAMPLING_ERROR_NULL},
        {"inputs: the last stream and one past it",
         [](status_fixture &f) { return inputs_run(f, counted_input, f.out.data(), streams - 1, 2); },
         SAMPLING_ERROR_RANGE},
        {"inputs: first at the end",
         [](status_fixture &f) { return inputs_run(f, counted_input, f.out.data(), streams, 1); },
         SAMPLING_ERROR_RANGE},
        {"inputs: first + n wraps past 2^64",
         [](status_fixture &f) { return inputs_run(f, counted_input, f.out.data(), UINT64_MAX - 1, 4); },
         SAMPLING_ERROR_RANGE},
        {"inputs: n = 0 far past the end",
         [](status_fixture &f) { return inputs_run(f, counted_input, f.out.data(), UINT64_MAX, 0); },
         SAMPLING_ERROR_RANGE},
        {"input rows: k = 0",
         [](status_fixture &f) { return input_rows_run(f, counted_rows, 0, f.out.data(), 0, 4); },
         SAMPLING_ERROR_COUNT},
        {"input rows: k < 0",
         [](status_fixture &f) { return input_rows_run(f, counted_rows, INT_MIN, f.out.data(), 0, 4); },
         SAMPLING_ERROR_COUNT},
        {"input rows: n < 0",
         [](status_fixture &f) { return input_rows_run(f, counted_rows, 1, f.out.data(), 0, -3); },
         SAMPLING_ERROR_COUNT},
        {"input rows: null model",
         [](status_fixture &f) { return input_rows_run(f, nullptr, 1, f.out.data(), 0, 4); },
         SAMPLING_ERROR_NULL},
        {"input rows: null out",
         [](status_fixture &f) { return input_rows_run(f, counted_rows, 1, nullptr, 0, 4); },
         SAMPLING_ERROR_NULL},
        {"input rows: past the last stream",
         [](status_fixture &f) { return input_rows_run(f, counted_rows, 1, f.out.data(), streams - 3, 4); },
         SAMPLING_ERROR_RANGE},
        // Runs until precise (the others: test_model_until.cpp); *done is 0.
        {"until: start < 0", [](status_fixture &f) { return until_run(f, median_target(), -5); },
         SAMPLING_ERROR_COUNT, done_zeroed},
        {"until: limit < 0", [](status_fixture &f) { return until_run(f, median_target(), 1, INT_MIN); },
         SAMPLING_ERROR_COUNT, done_zeroed},
        {"until: watch -1",
         [](status_fixture &f) {
             // Apart from the watch code the members are in range, so the error can come from
             // nothing else.
             return until_run(f, {-1, 0.5, 0.9, 0.01, 0}, 8);
         },
         SAMPLING_ERROR_RANGE, done_zeroed},
        {"until: p -0.5", [](status_fixture &f) { return until_run(f, with_p(-0.5), 8); },
         SAMPLING_ERROR_RANGE, done_zeroed},
        {"until: p inf", [](status_fixture &f) { return until_run(f, with_p(inf), 8); }, SAMPLING_ERROR_RANGE,
         done_zeroed},
        {"until: confidence NaN", [](status_fixture &f) { return until_run(f, mean_target(nan, 0.1), 8); },
         SAMPLING_ERROR_RANGE, done_zeroed},
        {"until: confidence inf", [](status_fixture &f) { return until_run(f, mean_target(inf, 0.1), 8); },
         SAMPLING_ERROR_RANGE, done_zeroed},
        {"until: half width -inf", [](status_fixture &f) { return until_run(f, mean_target(0.9, -inf), 8); },
         SAMPLING_ERROR_RANGE, done_zeroed},
        {"until: half width -1", [](status_fixture &f) { return until_run(f, mean_target(0.9, -1), 8); },
         SAMPLING_ERROR_RANGE, done_zeroed},
        // The Sobol' design and its indices (the others: test_sensitivity.cpp).
        {"sobol: factors < 0",
         [](status_fixture &f) { return sample_sobol(counted_input, &f, -1, 1, 100, 1, f.indices.data()); },
         SAMPLING_ERROR_COUNT},
        {"sobol: n = 0",
         [](status_fixture &f) { return sample_sobol(counted_input, &f, 2, 1, 0, 1, f.indices.data()); },
         SAMPLING_ERROR_COUNT},
        {"sobol: n = INT_MIN",
         [](status_fixture &f) {
             // INT_MIN is a separate row from 0 because neither its negation nor its product with
             // 2 factors fits in an int, so the count has to be refused before any such
             // arithmetic.
             return sample_sobol(counted_input, &f, 2, 1, INT_MIN, 1, f.indices.data());
         },
         SAMPLING_ERROR_COUNT},
        {"array_sobol: factors past the labels",
         [](status_fixture &f) {
             // One factor above the limit, the smallest count that is too large. The data array is
             // far too short for a design of that size, so the refusal must come before any of it
             // is read.
             return array_sobol(f.data.data(), 2, labels + 1, 1, f.indices.data());
         },
         SAMPLING_ERROR_COUNT},
        {"array_sobol: factors < 0",
         [](status_fixture &f) { return array_sobol(f.data.data(), 2, -2, 1, f.indices.data()); },
         SAMPLING_ERROR_COUNT},
        {"array_sobol: n < 0",
         [](status_fixture &f) { return array_sobol(f.data.data(), -2, 2, 1, f.indices.data()); },
         SAMPLING_ERROR_COUNT},
        // Quantiles: refused, or NaN results with nothing to read.
        {"quantiles: k < 0",
         [](status_fixture &f) {
             // The array, the probabilities and out are all good, so k = -1 alone must give the
             // code.
             return array_quantiles(f.data.data(), 8, f.probabilities.data(), -1, f.out.data());
         },
         SAMPLING_ERROR_COUNT},
        {"quantiles: null out",
         [](status_fixture &f) {
             return array_quantiles(f.data.data(), 8, f.probabilities.data(), 2, nullptr);
         },
         SAMPLING_ERROR_NULL},
        {"quantiles: out is the array",
         [](status_fixture &f) {
             return array_quantiles(f.data.data(), 8, f.probabilities.data(), 2, f.data.data());
         },
         SAMPLING_ERROR_OVERLAP},
        {"quantiles: out ends inside the array",
         [](status_fixture &f) {
             // The array is data[2] to data[7] and the three results would go to data[0] to
             // data[2]. They share the one element data[2], so a check that looked just at where
             // out begins would miss it.
             return array_quantiles(f.data_at(2), 6, f.probabilities.data(), 3, f.data.data());
         },
         SAMPLING_ERROR_OVERLAP},
        {"quantiles: out starts at the array's last value",
         [](status_fixture &f) {
             // The mirror of the row above: seven values, data[0] to data[6], and results at
             // data[6] and data[7]. The shared element is now the array's last and the results'
             // first.
             return array_quantiles(f.data.data(), 7, f.probabilities.data(), 2, f.data_at(6));
         },
         SAMPLING_ERROR_OVERLAP},
        {"quantiles: probabilities inside the array",
         [](status_fixture &f) { return array_quantiles(f.data.data(), 8, f.data_at(1), 2, f.out.data()); },
         SAMPLING_ERROR_OVERLAP},
        {"quantiles: out one past probabilities",
         [](status_fixture &f) {
             // The probabilities read are elements 0 to 2 and the results would go to 1 to 3.
             // Writing the first result would replace a probability not yet used, so this pair may
             // not overlap either.
             return array_quantiles(f.data.data(), 8, f.probabilities.data(), 3, f.probabilities.data() + 1);
         },
         SAMPLING_ERROR_OVERLAP},
        {"quantiles of no values",
         [](status_fixture &f) {
             // k = 2 goes with first_two_nan: both results must be NaN and out[2] must stay unset.
             // An error code does not mean here that out was left alone.
             return array_quantiles(f.data.data(), 0, f.probabilities.data(), 2, f.out.data());
         },
         SAMPLING_ERROR_NAN, first_two_nan},
        {"quantiles of a null array",
         [](status_fixture &f) {
             // A null array is treated as an empty one even though the count says 8: NaN results
             // and the NaN code, not SAMPLING_ERROR_NULL, which the quantiles keep for a null out.
             return array_quantiles(nullptr, 8, f.probabilities.data(), 2, f.out.data());
         },
         SAMPLING_ERROR_NAN, first_two_nan},
        {"quantiles at null probabilities",
         [](status_fixture &f) { return array_quantiles(f.data.data(), 8, nullptr, 2, f.out.data()); },
         SAMPLING_ERROR_NAN, first_two_nan},
        // Intervals and the histogram with outputs in the data or in one another.
        {"quantile interval: low in the data",
         [](status_fixture &f) { return quantile_interval_into(f, f.data_at(3), &f.out[1], nullptr); },
         SAMPLING_ERROR_OVERLAP},
        {"quantile interval: high in the data",
         [](status_fixture &f) { return quantile_interval_into(f, &f.out[0], f.data_at(7), nullptr); },
         SAMPLING_ERROR_OVERLAP},
        {"quantile interval: coverage in the data",
         [](status_fixture &f) { return quantile_interval_into(f, &f.out[0], &f.out[1], f.data_at(0)); },
         SAMPLING_ERROR_OVERLAP},
        {"quantile interval: low and high in one place",
         [](status_fixture &f) { return quantile_interval_into(f, &f.out[0], &f.out[0], nullptr); },
         SAMPLING_ERROR_OVERLAP},
        {"quantile interval: coverage at high",
         [](status_fixture &f) { return quantile_interval_into(f, &f.out[0], &f.out[1], &f.out[1]); },
         SAMPLING_ERROR_OVERLAP},
        {"mean interval: high in the data",
         [](status_fixture &f) { return mean_interval_into(f, &f.out[0], f.data_at(4)); },
         SAMPLING_ERROR_OVERLAP},
        {"mean interval: low and high in one place",
         [](status_fixture &f) { return mean_interval_into(f, &f.out[2], &f.out[2]); },
         SAMPLING_ERROR_OVERLAP},
        {"histogram: counts over the data",
         [](status_fixture &f) {
             // The cast is there to give the counts an address inside the data. The row expects
             // the overlap to be found from addresses alone, before anything is stored through the
             // pointer.
             return histogram_into(f, 0, 10, 4, reinterpret_cast<uint64_t *>(f.data_at(5)), &f.left_out);
         },
         SAMPLING_ERROR_OVERLAP},
        {"histogram: left_out in the data",
         [](status_fixture &f) {
             // Here the counts have room of their own and just the single left_out lands on
             // data[0], so the check has to cover each output separately.
             return histogram_into(f, 0, 10, 4, f.counts.data(), reinterpret_cast<uint64_t *>(f.data_at(0)));
         },
         SAMPLING_ERROR_OVERLAP},
        {"histogram: left_out among the counts",
         [](status_fixture &f) { return histogram_into(f, 0, 10, 4, f.counts.data(), &f.counts[3]); },
         SAMPLING_ERROR_OVERLAP},
        {"histogram: bins < 0",
         [](status_fixture &f) { return histogram_into(f, 0, 10, INT_MIN, f.counts.data(), &f.left_out); },
         SAMPLING_ERROR_COUNT},
        {"histogram: from -inf",
         [](status_fixture &f) { return histogram_into(f, -inf, 10, 4, f.counts.data(), &f.left_out); },
         SAMPLING_ERROR_BOUNDS},
    };
}

// Each row is judged twice, by its code and by the state of its fixture, because a call may return
// the right code after it has already written something.
TEST(BadInputs, DocumentedCodesCallAndWriteNothing) {
    for (const status_case &c : status_cases()) {
        // Built anew for every row, so that what one call leaves behind cannot fail or excuse the
        // next.
        status_fixture f;
        const int code = c.call(f);
        EXPECT_EQ(code, c.code) << c.name << ": " << sampling_status_name(code);
        EXPECT_TRUE(c.after(f)) << c.name << ": called or wrote what it must not";
    }
}

}  // namespace
