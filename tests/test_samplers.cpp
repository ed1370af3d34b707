// The location-scale, gamma, beta and rule-of-succession samplers: known
// values, the steps each draw takes, and the exact relations between them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sampling/core.h"
#include "sampling/sampling.h"
#include "stream.h"

namespace {

// The replays take log, exp and pow where the draws take them.
using sampling::core::draw_exp;
using sampling::core::draw_log;
using sampling::core::draw_pow;

// The library's own log, sin and pow give these values on every IEEE-754
// machine (glibc 2.36 on x86-64 gives them too, so they hold with
// SAMPLING_SYSTEM_MATH there).
TEST(Samplers, KnownValuesFrom1000) {
    // Each expected value belongs to a stream that starts at state 1000. The gamma draw moves seed
    // on, so it has to be set back before the beta draw.
    uint64_t seed = 1000;
    EXPECT_EQ(sample_gamma(2.5, &seed), 1.9690871368967413);
    seed = 1000;
    EXPECT_EQ(sample_beta(2, 3, &seed), 0.5063436592525705);
}

// An independent replay of the gamma candidate sequence on a copy of the
// state, through the public unit draws: the value it accepts and where the
// stream stands afterwards.
struct Replay {
    // The accepted d * v, times the boost factor when the shape is below 1.
    double value;
    // Where the next draw on the same stream must begin; the beta replay below chains two gammas
    // through it.
    uint64_t state;
    int thrown_v;  // candidates thrown away because v <= 0
};

// The state comes in by value, so a caller can replay first and then run the real sampler from the
// same untouched state.
Replay replay_gamma(double alpha, uint64_t s) {
    if (alpha < 1.0) {
        // A shape below 1 is drawn at shape + 1 and scaled down by a power of a uniform: alpha 0.5
        // takes a gamma(1.5) times u^2. One level of recursion is enough, since 1 + alpha is at
        // least 1; at alpha 1e-300 the sum rounds to exactly 1 and goes to the rejection loop.
        Replay inner = replay_gamma(1.0 + alpha, s);
        // The uniform is drawn after the inner gamma, from the state it left. Drawing it first
        // would change both the value and the candidates.
        double u = sample_unit_uniform(&inner.state);
        return {draw_pow(u, 1.0 / alpha) * inner.value, inner.state, inner.thrown_v};
    }
    // v = 1 + c * x is not positive once x <= -sqrt(9d). At alpha 1, d is about 0.667 and that
    // limit is about -2.45, which normals do reach; at alpha 1e6 it is near -3000, which they do
    // not.
    const double d = alpha - 0.3333333333333333, c = 1.0 / std::sqrt(9.0 * d);
    int thrown = 0;
    for (;;) {
        double x = sample_unit_normal(&s);
        double v = 1.0 + c * x;
        // A candidate thrown away here has used the normal's two steps but no uniform. Drawing u
        // before this test would shift the stream for the rest of the run. The test also keeps the
        // logarithm below off zero and negative arguments.
        if (v <= 0.0) {
            ++thrown;
            continue;
        }
        // The brackets fix the order of the roundings. The results are compared bit for bit, so a
        // regrouped product could fail in the last place.
        v = (v * v) * v;
        double u = sample_unit_uniform(&s);
        // Either test accepts, and both use the same u, so the choice between them never shows in
        // the state. The first needs no logarithm: at x = 1 it accepts u below 0.9669, at x = 2
        // below 0.4704. The second decides the rest, and a candidate that fails both starts again
        // with a new normal.
        if (u < 1.0 - (x * ((x * x) * x)) * 0.0331 ||
            draw_log(u) < (x * x) * 0.5 + d * ((1.0 - v) + draw_log(v)))
            return {d * v, s, thrown};
    }
}

using Draw = std::function<double(uint64_t *)>;

// The weights sum to 4, so the choices have probabilities 1/4, 1/2 and 1/4. At namespace scope the
// arrays can be used by lambdas that capture nothing.
const double three_values[] = {10, 20, 50}, three_weights[] = {1, 2, 1};

// A sampler whose cost in generator steps does not depend on the values it draws.
struct FixedSteps {
    std::string name;
    Draw draw;
    uint64_t steps;
};

// Only the state is checked here, not the drawn value. Degenerate parameters have rows of their
// own because their cost is part of the contract: a normal with sigma 0 still takes its two steps,
// while a one-point pert takes none.
TEST(Samplers, FixedStepCounts) {
    // The rows named "below 10" sit just under that mean, where a count costs a single uniform:
    // 1e9 * 9e-9 is 9, and 40 trials at 0.76 have 40 * 0.24 = 9.6 expected failures.
    const std::vector<FixedSteps> table = {
        {"unit uniform", sample_unit_uniform, 1},
        {"uniform", [](uint64_t *s) { return sample_uniform(-3, 7, s); }, 1},
        {"unit normal", sample_unit_normal, 2},
        {"normal", [](uint64_t *s) { return sample_normal(1, 2, s); }, 2},
        {"normal sigma 0", [](uint64_t *s) { return sample_normal(1, 0, s); }, 2},
        {"lognormal", [](uint64_t *s) { return sample_lognormal(0.5, 1, s); }, 2},
        {"90% interval", [](uint64_t *s) { return sample_normal_from_90_ci(-1, 1, s); }, 2},
        {"to", [](uint64_t *s) { return sample_to(10, 10000, s); }, 2},
        {"triangular", [](uint64_t *s) { return sample_triangular(-1, 0, 3, s); }, 1},
        {"triangular, one point", [](uint64_t *s) { return sample_triangular(2, 2, 2, s); }, 1},
        {"exponential", [](uint64_t *s) { return sample_exponential(0.5, s); }, 1},
        {"weibull", [](uint64_t *s) { return sample_weibull(1.5, 2, s); }, 1},
        {"bernoulli", [](uint64_t *s) { return sample_bernoulli(0.2, s); }, 1},
        {"discrete", [](uint64_t *s) { return sample_discrete(three_values, three_weights, 3, s); }, 1},
        {"poisson below 10", [](uint64_t *s) { return sample_poisson(9.99, s); }, 1},
        {"binomial below 10", [](uint64_t *s) { return sample_binomial(1e9, 9e-9, s); }, 1},
        {"binomial reflected below 10", [](uint64_t *s) { return sample_binomial(40, 0.76, s); }, 1},
        {"student t, infinite dof", [](uint64_t *s) { return sample_student_t(HUGE_VAL, s); }, 2},
        {"pert, one point", [](uint64_t *s) { return sample_pert(4, 4, 4, s); }, 0},
    };
    for (const auto &row : table) {
        for (uint64_t start : {uint64_t{1000}, uint64_t{1}, uint64_t{0xDEADBEEF12345678}}) {
            uint64_t s = start;
            row.draw(&s);
            EXPECT_EQ(s, stream::advanced(start, row.steps)) << row.name << " from " << start;
        }
    }
}

// Gamma, beta and the rule of succession take a varying number of steps;
// every draw must match the replayed candidate sequence in value and state.
// Shapes near 1 throw away v <= 0 candidates; the run must meet some.
// Shape 1 is replayed by the rejection branch: taking the boost there would
// draw one more uniform and show in the state.
TEST(Samplers, GammaFamilyFollowsTheCandidateSequence) {
    int thrown = 0;
    // Shapes from 1 up go straight to the rejection loop; 0.5, 0.01 and 1e-300 go through the
    // boost.
    for (double alpha : {1.0, 1.2, 2.5, 10.0, 1e6, 0.5, 0.01, 1e-300}) {
        uint64_t s = 1000;
        for (int i = 0; i < 3000; ++i) {
            // The replay must run before the draw, because sample_gamma moves s on.
            Replay r = replay_gamma(alpha, s);
            double g = sample_gamma(alpha, &s);
            // ASSERT rather than EXPECT: s carries over to the next draw, so after one mismatch
            // the later comparisons would say nothing new.
            ASSERT_EQ(stream::bits(g), stream::bits(r.value)) << "alpha " << alpha << " draw " << i;
            ASSERT_EQ(s, r.state) << "alpha " << alpha << " draw " << i;
            thrown += r.thrown_v;
        }
    }
    // Guards the test itself: without such a candidate the v <= 0 branch would go unchecked. At
    // shape 1 roughly 0.7% of candidates fall there, about twenty in 3000 draws.
    EXPECT_GT(thrown, 0);

    for (auto [a, b] : std::vector<std::pair<double, double>>{{2, 3}, {0.5, 7}, {1, 1}, {300, 0.2}}) {
        uint64_t s = 77;
        for (int i = 0; i < 500; ++i) {
            Replay x = replay_gamma(a, s);
            // The second gamma starts where the first one stopped, which pins the order: the gamma
            // of a, then the gamma of b.
            Replay y = replay_gamma(b, x.state);
            double beta = sample_beta(a, b, &s);
            ASSERT_EQ(stream::bits(beta), stream::bits(x.value / (x.value + y.value))) << a << "," << b;
            ASSERT_EQ(s, y.state);
        }
    }
}

// Two ways to compute the same draw. Each side runs on its own copy of the state, and they must
// agree in bits and in steps taken.
struct Relation {
    std::string name;
    Draw lhs;
    Draw rhs;
};

TEST(Samplers, ExactRelations) {
    volatile double two = 2.0;  // keep pow a real call, as in the sampler
    std::vector<Relation> table;
    for (auto params : std::vector<std::pair<double, double>>{{0, 1}, {-0.7, 0.3}, {3, 2.5}, {10, 10000}}) {
        // The pair is reused with different meanings: mean and sigma, success and failure counts,
        // or q alone as the lower bound of an interval up to 7q. The second numbers are positive,
        // which keeps those bounds in order; fabs below does the same for the first as a count.
        // The lambdas copy p and q, since they run after this loop has ended.
        const double p = params.first, q = params.second;
        std::ostringstream label;
        label << "(" << p << ", " << q << ")";
        const std::string row = label.str();
        table.push_back({"lognormal = exp normal " + row,
                         [=](uint64_t *s) { return sample_lognormal(p, q, s); },
                         [=](uint64_t *s) { return draw_exp(sample_normal(p, q, s)); }});
        table.push_back({"laplace = beta(s+1, f+1) " + row,
                         [=](uint64_t *s) { return sample_laplace(std::fabs(p), q, s); },
                         [=](uint64_t *s) { return sample_beta(std::fabs(p) + 1.0, q + 1.0, s); }});
        table.push_back({"to = exp of the interval normal on the logs " + row,
                         [=](uint64_t *s) { return sample_to(q, q * 7.0, s); },
                         [=](uint64_t *s) {
                             return draw_exp(sample_normal_from_90_ci(draw_log(q), draw_log(q * 7.0), s));
                         }});
    }
    table.push_back({"shape 0.5 = pow(u, 2) * gamma(1.5)", [](uint64_t *s) { return sample_gamma(0.5, s); },
                     [two](uint64_t *s) {
                         // The gamma comes first and the uniform second, the order of the boost in
                         // replay_gamma; the exponent 2 is 1 / 0.5.
                         double g = sample_gamma(1.5, s);
                         return draw_pow(sample_unit_uniform(s), two) * g;
                     }});
    table.push_back({"discrete = the mixture's choice for the same weights",
                     [](uint64_t *s) { return sample_discrete(three_values, three_weights, 3, s); },
                     [](uint64_t *s) {
                         // The components ignore their state pointer, so the steps taken by the
                         // mixture are those of its choice alone and can be matched with the
                         // single step of the discrete draw.
                         static const sampler_fn constant[] = {[](uint64_t *) { return 10.0; },
                                                               [](uint64_t *) { return 20.0; },
                                                               [](uint64_t *) { return 50.0; }};
                         return sample_mixture(constant, three_weights, 3, s);
                     }});
    // The share is the mode's place in the range: (12 - 10) / 10 = 0.2 gives 1 + 4 * 0.2 = 1.8,
    // and the remaining 0.8 gives 4.2.
    table.push_back({"pert = low + (high - low) beta(1 + 4 share, 1 + 4 share)",
                     [](uint64_t *s) { return sample_pert(10, 12, 20, s); },
                     [](uint64_t *s) { return 10.0 + 10.0 * sample_beta(1.8, 4.2, s); }});
    // 0.75 and 0.25 are exact doubles, so 1 - p has no rounding to disturb the match. The 250
    // expected failures are well above 10; the next row has 30 * 0.125 = 3.75 and so covers the
    // small means.
    table.push_back({"binomial with p > 1/2 = n - the failures' count",
                     [](uint64_t *s) { return sample_binomial(1000, 0.75, s); },
                     [](uint64_t *s) { return 1000.0 - sample_binomial(1000, 0.25, s); }});
    table.push_back({"binomial with p > 1/2, inversion = n - the failures' count",
                     [](uint64_t *s) { return sample_binomial(30, 0.875, s); },
                     [](uint64_t *s) { return 30.0 - sample_binomial(30, 0.125, s); }});
    table.push_back({"student t = z / sqrt(2 gamma(dof/2) / dof)",
                     [](uint64_t *s) { return sample_student_t(3, s); },
                     [](uint64_t *s) {
                         // The normal is drawn before the gamma. With 3 degrees of freedom the
                         // gamma's shape is 3 / 2 = 1.5.
                         const double z = sample_unit_normal(s);
                         return z / std::sqrt(2.0 * sample_gamma(1.5, s) / 3.0);
                     }});
    table.push_back({"student t with infinite dof = the unit normal",
                     [](uint64_t *s) { return sample_student_t(HUGE_VAL, s); }, sample_unit_normal});
    table.push_back({"beta = x / (x + y) of successive gammas",
                     [](uint64_t *s) { return sample_beta(2.5, 0.7, s); },
                     [](uint64_t *s) {
                         // Separate statements fix which gamma is drawn first; C++ leaves the
                         // order of evaluation open for the operands of one expression.
                         double x = sample_gamma(2.5, s);
                         double y = sample_gamma(0.7, s);
                         return x / (x + y);
                     }});
    for (const auto &rel : table) {
        for (uint64_t start : {uint64_t{1000}, uint64_t{42}, uint64_t{0xFEEDFACECAFEBEEF}}) {
            // Both copies run on for 200 draws without a reset, so a difference in steps taken
            // would also upset the draws after it.
            uint64_t a = start, b = start;
            for (int i = 0; i < 200; ++i) {
                double l = rel.lhs(&a), r = rel.rhs(&b);
                // The bits of a NaN may differ in sign or payload between two correct
                // computations, so two NaNs count as a match.
                if (std::isnan(l) && std::isnan(r)) continue;
                ASSERT_EQ(stream::bits(l), stream::bits(r)) << rel.name << " from " << start << " draw " << i;
                ASSERT_EQ(a, b) << rel.name;
            }
        }
    }
}

TEST(Samplers, LocationScaleEdges) {
    uint64_t s = 99;
    // With no width or spread the result cannot depend on the draw, so the state left by the line
    // before serves as well as another.
    EXPECT_EQ(sample_uniform(2.5, 2.5, &s), 2.5);
    EXPECT_EQ(sample_normal(3.0, 0.0, &s), 3.0);
    EXPECT_EQ(sample_normal_from_90_ci(4.0, 4.0, &s), 4.0);
    // The word 2^64 - 1 has more bits than a double holds and rounds up to 2^64, which makes the
    // unit draw 1.0 and lets the upper bound itself come out.
    s = stream::state_before(~uint64_t{0});  // unit draw exactly 1.0
    EXPECT_EQ(sample_uniform(0.0, 5.0, &s), 5.0);
}

// The inverse distribution functions at the ends of the unit uniform: u = 1
// (the word 2^64 - 1) and u = 2^-64 (the word 1), modes at the bounds, and
// the Bernoulli's comparison u <= p on either side of a tie.
struct Edge {
    std::string name;
    Draw draw;
    uint64_t word;  // the generator's next word: u = word * 2^-64, rounded
    // Compared by bits, so a zero must have the right sign: -0 fails where 0 is expected.
    double expected;
};

TEST(Samplers, InverseDistributionEdges) {
    const uint64_t one = ~uint64_t{0}, least = 1, half = uint64_t{1} << 63;
    const double ln2 = 0.6931471805599453;  // 64 ln 2 = -ln 2^-64 (a power of 2 apart: rounds alike)
    // The triangular values below the mode follow low + sqrt(u * (high - low) * (mode - low)). For
    // (0, 0.5, 1) at u = 2^-64 that is sqrt(2^-65), and for (2, 5, 5) it is 2 + 3 * 2^-32. The
    // exponential is -ln(u) / rate, so rate 2 gives 64 ln 2 / 2 = 32 ln 2.
    const std::vector<Edge> table = {
        {"triangular at u = 1 is high", [](uint64_t *s) { return sample_triangular(0, 0.5, 1, s); }, one, 1},
        {"triangular at the least u", [](uint64_t *s) { return sample_triangular(0, 0.5, 1, s); }, least,
         std::sqrt(0x1p-65)},
        {"mode at low, u = 1", [](uint64_t *s) { return sample_triangular(2, 2, 5, s); }, one, 5},
        {"mode at low, the least u is low", [](uint64_t *s) { return sample_triangular(2, 2, 5, s); }, least,
         2},
        {"mode at high, u = 1", [](uint64_t *s) { return sample_triangular(2, 5, 5, s); }, one, 5},
        {"mode at high, the least u", [](uint64_t *s) { return sample_triangular(2, 5, 5, s); }, least,
         2 + 3 * 0x1p-32},
        {"mode at the middle, u = 1/2 is the mode",
         [](uint64_t *s) { return sample_triangular(-1, 0, 1, s); }, half, 0},
        {"one point", [](uint64_t *s) { return sample_triangular(3, 3, 3, s); }, least, 3},
        // 0.2 - (0.2 - -0.1) rounds below -0.1.
        {"held at low", [](uint64_t *s) { return sample_triangular(-0.1, -0.1, 0.2, s); }, least, -0.1},
        {"exponential at u = 1 is +0", [](uint64_t *s) { return sample_exponential(2, s); }, one, 0},
        {"exponential at the least u", [](uint64_t *s) { return sample_exponential(2, s); }, least, 32 * ln2},
        {"weibull at u = 1 is 0", [](uint64_t *s) { return sample_weibull(0.7, 3, s); }, one, 0},
        {"weibull shape 1 at the least u", [](uint64_t *s) { return sample_weibull(1, 3, s); }, least,
         3 * (64 * ln2)},
        {"weibull infinite shape is the scale", [](uint64_t *s) { return sample_weibull(HUGE_VAL, 3, s); },
         one, 3},
        {"bernoulli: u = p is a success", [](uint64_t *s) { return sample_bernoulli(0.5, s); }, half, 1},
        {"bernoulli: u just above p fails", [](uint64_t *s) { return sample_bernoulli(0.5 - 0x1p-54, s); },
         half, 0},
        {"bernoulli p = 0 never, least u", [](uint64_t *s) { return sample_bernoulli(0, s); }, least, 0},
        {"bernoulli p = 1 always, u = 1", [](uint64_t *s) { return sample_bernoulli(1, s); }, one, 1},
        {"bernoulli p = 2^-64 at the least u", [](uint64_t *s) { return sample_bernoulli(0x1p-64, s); },
         least, 1},
        {"poisson at the least u is 0", [](uint64_t *s) { return sample_poisson(9.9, s); }, least, 0},
        {"binomial reflected at the least u is n", [](uint64_t *s) { return sample_binomial(5, 0.99, s); },
         least, 5},
    };
    for (const auto &e : table) {
        // Sets the state so that the next word generated is the one in the table, which fixes u
        // for samplers that take a single uniform.
        uint64_t s = stream::state_before(e.word);
        const double x = e.draw(&s);
        EXPECT_EQ(stream::bits(x), stream::bits(e.expected)) << e.name << ": " << x;
    }
}

// At u = 1 the inversions' sums may stop just short of 1 by rounding: the
// search ends where a term no longer changes the sum, at a count in the far
// tail, and never past n.
TEST(Samplers, InversionsEndAtUOne) {
    // Means below 10 only, the range in which a count is found from one uniform.
    for (double mean : {1e-300, 0.5, 5.0, 9.9, 9.999999}) {
        uint64_t s = stream::state_before(~uint64_t{0});
        const double k = sample_poisson(mean, &s);
        EXPECT_TRUE(k == std::floor(k) && k >= 0 && k < 60) << mean << " gave " << k;
    }
    // The expected counts are 6, 4.5, about 9 and 3. The last pair has p = 1, so no failures are
    // possible.
    for (auto params : std::vector<std::pair<double, double>>{{20, 0.3}, {9, 0.5}, {0x1p53, 1e-15}, {3, 1}}) {
        uint64_t s = stream::state_before(~uint64_t{0});
        const double k = sample_binomial(params.first, params.second, &s);
        // For small n the bound k <= n is the one that bites; for n = 2^53 it says little, and k <
        // 60 catches a search that runs on.
        EXPECT_TRUE(k == std::floor(k) && k >= 0 && k <= params.first && k < 60)
            << params.first << ", " << params.second << " gave " << k;
    }
}

TEST(Samplers, BadShapesGiveNaNAndDrawNothing) {
    const double inf = HUGE_VAL, nan = std::nan("");
    // Both zeros are here because a shape must be strictly above 0, and NaN because it fails every
    // ordered comparison.
    for (double alpha : {nan, 0.0, -0.0, -1.0, -1e300, -inf}) {
        uint64_t s = 1000;
        EXPECT_TRUE(std::isnan(sample_gamma(alpha, &s))) << alpha;
        EXPECT_EQ(s, 1000u) << alpha;
    }
    // A bad shape in a ratio draws nothing itself; the good one still draws.
    uint64_t s = 1000, t = 1000;
    EXPECT_TRUE(std::isnan(sample_beta(std::nan(""), 2.0, &s)));
    // Called only to move t on by one gamma(2) draw. The beta with a NaN first shape must leave s
    // at the same place.
    sample_gamma(2.0, &t);
    EXPECT_EQ(s, t);
    s = 1000;
    // The first shape is -5 + 1 = -4, outside the domain, while the second is a valid 2.
    EXPECT_TRUE(std::isnan(sample_laplace(-5.0, 1.0, &s)));
}

}  // namespace
