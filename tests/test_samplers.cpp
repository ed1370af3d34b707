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
    uint64_t seed = 1000;
    EXPECT_EQ(sample_gamma(2.5, &seed), 1.9690871368967413);
    seed = 1000;
    EXPECT_EQ(sample_beta(2, 3, &seed), 0.5063436592525705);
}

// An independent replay of the gamma candidate sequence on a copy of the
// state, through the public unit draws: the value it accepts and where the
// stream stands afterwards.
struct Replay {
    double value;
    uint64_t state;
    int thrown_v;  // candidates thrown away because v <= 0
};

Replay replay_gamma(double alpha, uint64_t s) {
    if (alpha < 1.0) {
        Replay inner = replay_gamma(1.0 + alpha, s);
        double u = sample_unit_uniform(&inner.state);
        return {draw_pow(u, 1.0 / alpha) * inner.value, inner.state, inner.thrown_v};
    }
    const double d = alpha - 0.3333333333333333, c = 1.0 / std::sqrt(9.0 * d);
    int thrown = 0;
    for (;;) {
        double x = sample_unit_normal(&s);
        double v = 1.0 + c * x;
        if (v <= 0.0) {
            ++thrown;
            continue;
        }
        v = (v * v) * v;
        double u = sample_unit_uniform(&s);
        if (u < 1.0 - (x * ((x * x) * x)) * 0.0331 ||
            draw_log(u) < (x * x) * 0.5 + d * ((1.0 - v) + draw_log(v)))
            return {d * v, s, thrown};
    }
}

using Draw = std::function<double(uint64_t *)>;

struct FixedSteps {
    std::string name;
    Draw draw;
    uint64_t steps;
};

TEST(Samplers, FixedStepCounts) {
    const std::vector<FixedSteps> table = {
        {"unit uniform", sample_unit_uniform, 1},
        {"uniform", [](uint64_t *s) { return sample_uniform(-3, 7, s); }, 1},
        {"unit normal", sample_unit_normal, 2},
        {"normal", [](uint64_t *s) { return sample_normal(1, 2, s); }, 2},
        {"normal sigma 0", [](uint64_t *s) { return sample_normal(1, 0, s); }, 2},
        {"lognormal", [](uint64_t *s) { return sample_lognormal(0.5, 1, s); }, 2},
        {"90% interval", [](uint64_t *s) { return sample_normal_from_90_ci(-1, 1, s); }, 2},
        {"to", [](uint64_t *s) { return sample_to(10, 10000, s); }, 2},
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
    for (double alpha : {1.0, 1.2, 2.5, 10.0, 1e6, 0.5, 0.01, 1e-300}) {
        uint64_t s = 1000;
        for (int i = 0; i < 3000; ++i) {
            Replay r = replay_gamma(alpha, s);
            double g = sample_gamma(alpha, &s);
            ASSERT_EQ(stream::bits(g), stream::bits(r.value)) << "alpha " << alpha << " draw " << i;
            ASSERT_EQ(s, r.state) << "alpha " << alpha << " draw " << i;
            thrown += r.thrown_v;
        }
    }
    EXPECT_GT(thrown, 0);

    for (auto [a, b] : std::vector<std::pair<double, double>>{{2, 3}, {0.5, 7}, {1, 1}, {300, 0.2}}) {
        uint64_t s = 77;
        for (int i = 0; i < 500; ++i) {
            Replay x = replay_gamma(a, s);
            Replay y = replay_gamma(b, x.state);
            double beta = sample_beta(a, b, &s);
            ASSERT_EQ(stream::bits(beta), stream::bits(x.value / (x.value + y.value))) << a << "," << b;
            ASSERT_EQ(s, y.state);
        }
    }
}

struct Relation {
    std::string name;
    Draw lhs;
    Draw rhs;
};

TEST(Samplers, ExactRelations) {
    volatile double two = 2.0;  // keep pow a real call, as in the sampler
    std::vector<Relation> table;
    for (auto params : std::vector<std::pair<double, double>>{{0, 1}, {-0.7, 0.3}, {3, 2.5}, {10, 10000}}) {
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
                         double g = sample_gamma(1.5, s);
                         return draw_pow(sample_unit_uniform(s), two) * g;
                     }});
    table.push_back({"beta = x / (x + y) of successive gammas",
                     [](uint64_t *s) { return sample_beta(2.5, 0.7, s); },
                     [](uint64_t *s) {
                         double x = sample_gamma(2.5, s);
                         double y = sample_gamma(0.7, s);
                         return x / (x + y);
                     }});
    for (const auto &rel : table) {
        for (uint64_t start : {uint64_t{1000}, uint64_t{42}, uint64_t{0xFEEDFACECAFEBEEF}}) {
            uint64_t a = start, b = start;
            for (int i = 0; i < 200; ++i) {
                double l = rel.lhs(&a), r = rel.rhs(&b);
                if (std::isnan(l) && std::isnan(r)) continue;
                ASSERT_EQ(stream::bits(l), stream::bits(r)) << rel.name << " from " << start << " draw " << i;
                ASSERT_EQ(a, b) << rel.name;
            }
        }
    }
}

TEST(Samplers, LocationScaleEdges) {
    uint64_t s = 99;
    EXPECT_EQ(sample_uniform(2.5, 2.5, &s), 2.5);
    EXPECT_EQ(sample_normal(3.0, 0.0, &s), 3.0);
    EXPECT_EQ(sample_normal_from_90_ci(4.0, 4.0, &s), 4.0);
    s = stream::state_before(~uint64_t{0});  // unit draw exactly 1.0
    EXPECT_EQ(sample_uniform(0.0, 5.0, &s), 5.0);
}

TEST(Samplers, BadShapesGiveNaNAndDrawNothing) {
    const double inf = HUGE_VAL, nan = std::nan("");
    for (double alpha : {nan, 0.0, -0.0, -1.0, -1e300, -inf}) {
        uint64_t s = 1000;
        EXPECT_TRUE(std::isnan(sample_gamma(alpha, &s))) << alpha;
        EXPECT_EQ(s, 1000u) << alpha;
    }
    // A bad shape in a ratio draws nothing itself; the good one still draws.
    uint64_t s = 1000, t = 1000;
    EXPECT_TRUE(std::isnan(sample_beta(std::nan(""), 2.0, &s)));
    sample_gamma(2.0, &t);
    EXPECT_EQ(s, t);
    s = 1000;
    EXPECT_TRUE(std::isnan(sample_laplace(-5.0, 1.0, &s)));
}

}  // namespace
