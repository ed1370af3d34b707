// The location-scale, gamma, beta and rule-of-succession samplers: known
// values, the steps each draw takes, and the exact relations between them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sampling/draws/units.h"
#include "sampling/sampling.h"
#include "own_math.h"
#include "stream.h"

namespace {

// The relations' right-hand sides take log, exp and pow where the draws take them.
using sampling::core::draw_exp;
using sampling::core::draw_log;
using sampling::core::draw_pow;

// The library's own log, sin and pow give these values on every IEEE-754
// machine (glibc 2.36 on x86-64 gives them too, so they hold with
// SAMPLING_SYSTEM_MATH there).
TEST(Samplers, KnownValuesFrom1000) {
    // Each draw moves the state on through the pointer, so the seed is set back to 1000 before the
    // second one; without that the beta would start where the gamma stopped.
    uint64_t seed = 1000;
    EXPECT_EQ(sample_gamma(2.5, &seed), 1.9690871368967413);
    seed = 1000;
    EXPECT_EQ(sample_beta(2, 3, &seed), 0.5063436592525705);
}

using Draw = std::function<double(uint64_t *)>;

// The weights sum to 4, not 1, so the values 10, 20 and 50 have shares 1/4, 1/2 and 1/4. The
// step-count table and the discrete-against-mixture relation both use these arrays.
const double three_values[] = {10, 20, 50}, three_weights[] = {1, 2, 1};

// A sampler whose draw takes the same number of generator steps from each start tried; the value
// it returns plays no part.
struct FixedSteps {
    std::string name;
    Draw draw;
    uint64_t steps;
};

// Draws once from each start and compares the state left behind with the start advanced by the
// row's count. Code that jumps ahead by a fixed number of steps per draw relies on counts like
// these, so a sampler that takes one more or one fewer breaks here even if its values look right.
TEST(Samplers, FixedStepCounts) {
    // Degenerate parameters keep their usual cost: sigma 0 still takes 2 steps and a one-point
    // triangular 1, while a one-point pert takes none. The count rows stay under a mean of 10,
    // where one uniform is enough: 1e9 * 9e-9 = 9, and 40 at p = 0.76 is reflected to 40 * 0.24 =
    // 9.6.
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
            // A fresh copy for each row, so that no row depends on the steps of the one before.
            uint64_t s = start;
            row.draw(&s);
            EXPECT_EQ(s, stream::advanced(start, row.steps)) << row.name << " from " << start;
        }
    }
}

// Gamma draws whose value and steps were read once from the library, one
// row for each path through the rejection.  A candidate is a unit normal
// (2 steps) and, unless v = (1 + c x)^3 is thrown for v <= 0, a uniform (1
// step); a shape below 1 draws gamma(1 + shape) and then the boost's uniform
// (1 step).  A wrong constant or test moves a value, or a candidate from one
// path to another, and with it the steps.
struct KnownGamma {
    double alpha;
    uint64_t start;
    // Written in hexadecimal so that the literal is the exact double; the comparison is of bits,
    // with no tolerance.
    double value;
    uint64_t steps;
    const char *why;
};

TEST(Samplers, GammaDrawsAndStepsOnEveryPath) {
    // The steps tell the path: 3 is one candidate with its uniform, 6 is two of those, and 5 is a
    // normal thrown alone (2) followed by a full candidate (3). The boost adds 1, so shape 0.5
    // from 1001 takes 6 + 1 = 7.
    const std::vector<KnownGamma> table = {
        {2.5, 1000, 0x1.f8161837f21e9p+0, 3, "the first candidate squeezed"},
        {2.5, 1007, 0x1.488f1042c9aabp-2, 3, "the squeeze fails and the log test accepts"},
        {2.5, 1001, 0x1.12d9c2fb441c5p+2, 6, "one candidate rejected by the log test, the next squeezed"},
        {2.5, 1003, 0x1.4709b8d9341f6p+1, 5, "v <= 0 thrown after its normal alone, the next squeezed"},
        {1.0, 1000, 0x1.1ea298aca132dp-1, 3, "shape 1 is the rejection alone: no boost's uniform"},
        {1.0, 1002, 0x1.586057047b799p-3, 5, "v <= 0 thrown at shape 1"},
        {1.2, 1009, 0x1.578ebe979ed88p+2, 3, "the log test near shape 1"},
        {1.2, 1002, 0x1.137b5d690fb01p-2, 5, "v <= 0 thrown near shape 1"},
        {10.0, 1001, 0x1.b4121e0752d9ap+3, 6, "a rejection at shape 10"},
        {1e6, 1001, 0x1.e72438edccc63p+19, 3, "a huge shape through the log test"},
        {1e6, 103027, 0x1.e88d2cc2d2f84p+19, 6, "a huge shape's rare rejection"},
        {0.5, 1000, 0x1.987b154d9efd4p-2, 4, "the boost: gamma(1.5) squeezed, then its uniform"},
        {0.5, 1001, 0x1.053377ee9a14ep-2, 7, "the boost after a rejection"},
        {0.5, 1002, 0x1.6df118772921bp-2, 6, "the boost after v <= 0 thrown"},
        {0.01, 1009, 0x1.1c4d88705af1fp-147, 4, "a small shape: u^100 far below 1, after the log test"},
        {1e-300, 1000, 0.0, 4, "u^(1e300) is 0, and the boost's uniform is drawn all the same"},
    };
    for (const KnownGamma &row : table) {
        uint64_t s = row.start;
        const double g = sample_gamma(row.alpha, &s);
        // The last bits of a value depend on which log, sin and pow are in use, so values are
        // compared only under own_math; the steps are checked either way.
        if (own_math) {
            EXPECT_EQ(stream::bits(g), stream::bits(row.value)) << row.why << ": got " << std::hexfloat << g;
        }
        EXPECT_EQ(s, stream::advanced(row.start, row.steps)) << row.why;
    }
}

// 3000 draws from 1000 at each shape, read once from the library: the steps
// they take and the digest of their bits (the sum of bits_i (2 i + 1) modulo
// 2^64).  A candidate judged otherwise anywhere in the run moves the steps; a
// value computed otherwise moves the digest.
struct GammaRun {
    double alpha;
    // Steps for the whole run of 3000 draws, not for one draw.
    uint64_t steps, digest;
    const char *why;
};

TEST(Samplers, GammaRunsOfManyDraws) {
    // A run takes at least 3000 * 3 = 9000 steps, or 12000 with the boost, and the excess is the
    // cost of rejections: 399 at shape 1, 235 at shape 0.5. For 1e-300 the digest is 0 because +0
    // has all bits clear, and 1 + 1e-300 rounds to 1; its 12488 - 3000 = 9488 steps still differ
    // from shape 1's 9399, since each boost uniform shifts where the next draw begins.
    const std::vector<GammaRun> table = {
        {1.0, 9399, 0x358e44e8fce4c775, "shape 1, where v <= 0 is thrown most often"},
        {1.2, 9321, 0x29f131071f34e64d, "just above 1"},
        {2.5, 9120, 0x6c77857b87c9401d, "a middling shape"},
        {10.0, 9036, 0x65a1c91c1970b61d, "few rejections"},
        {1e6, 9000, 0x81ae60be65405f7e, "three steps a draw: no rejection in the run"},
        {0.5, 12235, 0x9b58dd6121c7285d, "the boost, one more step a draw"},
        {0.01, 12469, 0xd97c891c7b859c44, "the boost to values far below 1"},
        {1e-300, 12488, 0, "every value 0; the steps alone are gamma(1 + 1e-300)'s plus the boost's"},
    };
    for (const GammaRun &run : table) {
        uint64_t s = 1000, digest = 0;
        // The state runs on from draw to draw, so one changed rejection shifts everything after
        // it. The weight 2 i + 1 makes the order count, and being odd it has an inverse modulo
        // 2^64, so a change in a single draw cannot vanish from the sum.
        for (uint64_t i = 0; i < 3000; ++i) digest += stream::bits(sample_gamma(run.alpha, &s)) * (2 * i + 1);
        if (own_math) {
            EXPECT_EQ(digest, run.digest) << run.why << " (shape " << run.alpha << ")";
        }
        EXPECT_EQ(s, stream::advanced(1000, run.steps)) << run.why << " (shape " << run.alpha << ")";
    }
}

// Two ways to make the same draw: from equal states they must return the same bits and leave equal
// states, so the right-hand side has to use the generator in the same order as the sampler.
struct Relation {
    std::string name;
    Draw lhs;
    Draw rhs;
};

// Fills a table of pairs first and then runs them all through one loop at the end. Equality is of
// bits, so each right-hand side must round as the sampler does, not just agree in algebra.
TEST(Samplers, ExactRelations) {
    volatile double two = 2.0;  // keep pow a real call, as in the sampler
    std::vector<Relation> table;
    // The second number is positive in each pair, as it serves as a sigma, as a count and as the
    // lower end of an interval whose log is taken. The first may be negative, and the laplace row
    // takes its magnitude: -0.7 and 0.3 give beta(1.7, 1.3).
    for (auto params : std::vector<std::pair<double, double>>{{0, 1}, {-0.7, 0.3}, {3, 2.5}, {10, 10000}}) {
        // Plain local copies for the lambdas to capture by value; they are called after this loop
        // has ended.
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
                             // Both ends go through draw_log and the result through draw_exp;
                             // another log or exp could differ in the last bit and break the
                             // equality.
                             return draw_exp(sample_normal_from_90_ci(draw_log(q), draw_log(q * 7.0), s));
                         }});
    }
    table.push_back({"shape 0.5 = pow(u, 2) * gamma(1.5)", [](uint64_t *s) { return sample_gamma(0.5, s); },
                     [two](uint64_t *s) {
                         // The gamma must come first, as the sampler draws its boost uniform last.
                         // It has a statement of its own because C++ leaves the order of the two
                         // operands of a product open. The power is 1 / 0.5 = 2.
                         double g = sample_gamma(1.5, s);
                         return draw_pow(sample_unit_uniform(s), two) * g;
                     }});
    table.push_back({"discrete = the mixture's choice for the same weights",
                     [](uint64_t *s) { return sample_discrete(three_values, three_weights, 3, s); },
                     [](uint64_t *s) {
                         // These samplers ignore the state and take no steps, so the mixture's
                         // only use of the generator is its choice, and its final state can match
                         // the discrete draw's.
                         static const sampler_fn constant[] = {[](uint64_t *) { return 10.0; },
                                                               [](uint64_t *) { return 20.0; },
                                                               [](uint64_t *) { return 50.0; }};
                         return sample_mixture(constant, three_weights, 3, s);
                     }});
    // The share is (12 - 10) / (20 - 10) = 0.2, so the shapes are 1 + 4 * 0.2 = 1.8 and 1 + 4 *
    // 0.8 = 4.2.
    table.push_back({"pert = low + (high - low) beta(1 + 4 share, 1 + 4 share)",
                     [](uint64_t *s) { return sample_pert(10, 12, 20, s); },
                     [](uint64_t *s) { return 10.0 + 10.0 * sample_beta(1.8, 4.2, s); }});
    // Here 1000 * 0.25 = 250 is far above 10, so the rejection is tested. 1 - 0.75 is exact in
    // binary, so both sides work with the same probability.
    table.push_back({"binomial with p > 1/2 = n - the failures' count",
                     [](uint64_t *s) { return sample_binomial(1000, 0.75, s); },
                     [](uint64_t *s) { return 1000.0 - sample_binomial(1000, 0.25, s); }});
    // The same reflection on the one-uniform path: 30 * 0.125 = 3.75 is below 10, and 1 - 0.875 is
    // again exact.
    table.push_back({"binomial with p > 1/2, inversion = n - the failures' count",
                     [](uint64_t *s) { return sample_binomial(30, 0.875, s); },
                     [](uint64_t *s) { return 30.0 - sample_binomial(30, 0.125, s); }});
    table.push_back({"student t = z / sqrt(2 gamma(dof/2) / dof)",
                     [](uint64_t *s) { return sample_student_t(3, s); },
                     [](uint64_t *s) {
                         // The normal is drawn before the gamma; swapping them would hand each the
                         // other's part of the stream.
                         const double z = sample_unit_normal(s);
                         return z / std::sqrt(2.0 * sample_gamma(1.5, s) / 3.0);
                     }});
    table.push_back({"student t with infinite dof = the unit normal",
                     [](uint64_t *s) { return sample_student_t(HUGE_VAL, s); }, sample_unit_normal});
    // Shapes on both sides of 1, so that the boost's extra uniform falls in the first gamma, in
    // the second, or in neither.
    for (const auto &shapes :
         std::vector<std::pair<double, double>>{{2.5, 0.7}, {2, 3}, {0.5, 7}, {1, 1}, {300, 0.2}}) {
        const double a = shapes.first, b = shapes.second;
        std::ostringstream label;
        label << "beta(" << a << ", " << b << ") = x / (x + y) of successive gammas";
        table.push_back({label.str(), [a, b](uint64_t *s) { return sample_beta(a, b, s); },
                         [a, b](uint64_t *s) {
                             // Named locals fix the order, x and then y; the formula alone would
                             // not, and x is needed twice.
                             double x = sample_gamma(a, s);
                             double y = sample_gamma(b, s);
                             return x / (x + y);
                         }});
    }
    for (const auto &rel : table) {
        for (uint64_t start : {uint64_t{1000}, uint64_t{42}, uint64_t{0xFEEDFACECAFEBEEF}}) {
            // Each side has its own state, carried through all 200 draws, so later draws start
            // from many different places.
            uint64_t a = start, b = start;
            for (int i = 0; i < 200; ++i) {
                double l = rel.lhs(&a), r = rel.rhs(&b);
                // The sign and payload of a NaN are no part of a relation, so two NaNs count as
                // agreement.
                if (std::isnan(l) && std::isnan(r)) continue;
                // Comparing bits tells -0 from +0, which == would let pass. ASSERT stops at the
                // first difference, as the draws after it would mostly repeat the failure.
                ASSERT_EQ(stream::bits(l), stream::bits(r)) << rel.name << " from " << start << " draw " << i;
                ASSERT_EQ(a, b) << rel.name;
            }
        }
    }
}

// With no width or spread the location must come back exactly, whatever the random part was; an
// interval with equal ends gives a sigma of 0.
TEST(Samplers, LocationScaleEdges) {
    uint64_t s = 99;
    EXPECT_EQ(sample_uniform(2.5, 2.5, &s), 2.5);
    EXPECT_EQ(sample_normal(3.0, 0.0, &s), 3.0);
    EXPECT_EQ(sample_normal_from_90_ci(4.0, 4.0, &s), 4.0);
    // The word 2^64 - 1 needs 64 bits, and as a double it rounds up to 2^64, so the unit is 1 and
    // the upper bound itself can be returned.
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
    // Compared by bits, so an expected 0 means +0 and a -0 fails.
    double expected;
};

TEST(Samplers, InverseDistributionEdges) {
    // The middle word gives u = 2^63 * 2^-64 = 0.5 exactly, which sets up the Bernoulli tie: p =
    // 0.5 succeeds, and p = 0.5 - 2^-54, the next double below, fails.
    const uint64_t one = ~uint64_t{0}, least = 1, half = uint64_t{1} << 63;
    const double ln2 = 0.6931471805599453;  // 64 ln 2 = -ln 2^-64 (a power of 2 apart: rounds alike)
    // The expected values follow from the inverses. Triangular (0, 0.5, 1) at u = 2^-64 is sqrt(u
    // * 1 * 0.5) = sqrt(2^-65). With the mode at low, 5 - sqrt((1 - u) * 3 * 3) is 2, because 1 -
    // 2^-64 rounds to 1; with it at high, 2 + sqrt(u * 9) is 2 + 3 * 2^-32. The exponential's 2 is
    // a rate, so -ln(u) / 2 is 32 ln 2.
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
        uint64_t s = stream::state_before(e.word);
        const double x = e.draw(&s);
        EXPECT_EQ(stream::bits(x), stream::bits(e.expected)) << e.name << ": " << x;
    }
}

// At u = 1 the inversions' sums may stop just short of 1 by rounding: the
// search ends where a term no longer changes the sum, at a count in the far
// tail, and never past n.
TEST(Samplers, InversionsEndAtUOne) {
    // Means below 10 only, since larger ones are drawn by rejection; 9.999999 sits just under the
    // switch, and at 1e-300 the first term already rounds to 1.
    for (double mean : {1e-300, 0.5, 5.0, 9.9, 9.999999}) {
        uint64_t s = stream::state_before(~uint64_t{0});
        const double k = sample_poisson(mean, &s);
        // Near a mean of 10 the term for 60 is about 5e-27, far too small to change a sum close to
        // 1, so the search must have ended before it. A NaN fails the floor test.
        EXPECT_TRUE(k == std::floor(k) && k >= 0 && k < 60) << mean << " gave " << k;
    }
    // n min(p, 1 - p) is 6, 4.5, about 9 and 0, all under 10. The huge n tests the stop in the
    // tail, while the small ones test that the count is held to n.
    for (auto params : std::vector<std::pair<double, double>>{{20, 0.3}, {9, 0.5}, {0x1p53, 1e-15}, {3, 1}}) {
        uint64_t s = stream::state_before(~uint64_t{0});
        const double k = sample_binomial(params.first, params.second, &s);
        EXPECT_TRUE(k == std::floor(k) && k >= 0 && k <= params.first && k < 60)
            << params.first << ", " << params.second << " gave " << k;
    }
}

TEST(Samplers, BadShapesGiveNaNAndDrawNothing) {
    const double inf = HUGE_VAL, nan = std::nan("");
    for (double alpha : {nan, 0.0, -0.0, -1.0, -1e300, -inf}) {
        // A fresh state for each shape, so that the check below shows this shape alone took no
        // step.
        uint64_t s = 1000;
        EXPECT_TRUE(std::isnan(sample_gamma(alpha, &s))) << alpha;
        EXPECT_EQ(s, 1000u) << alpha;
    }
    // A bad shape in a ratio draws nothing itself; the good one still draws.
    uint64_t s = 1000, t = 1000;
    EXPECT_TRUE(std::isnan(sample_beta(std::nan(""), 2.0, &s)));
    // Only the state matters here: beta(NaN, 2) must move it exactly as far as its one good
    // gamma(2) does.
    sample_gamma(2.0, &t);
    EXPECT_EQ(s, t);
    s = 1000;
    // The shapes are the counts plus 1, so -5 gives beta(-4, 2), whose first shape is not
    // positive.
    EXPECT_TRUE(std::isnan(sample_laplace(-5.0, 1.0, &s)));
}

}  // namespace
