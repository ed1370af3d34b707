// The normal and gamma special functions (sampling/math/probability_functions.h) and
// sampling_normal_quantile: about two thousand mpmath values from
// tests/scripts/gamma_functions_reference.py (the body, both tails down to
// 1e-300, shapes from 1e-3 to 2e7, x near a), each met within 1e-13
// relatively (the inverses 1e-12, the quantile 1 ulp), with the worst error
// of each function printed; the edges and the domain as one table; and a
// few results pinned to their bits, the same on every IEEE-754 machine
// with the library's own math.  The plain forms of the normal cdf and
// quantile are held to their own goals on the same rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>

#include "sampling/math/probability_functions.h"
#include "sampling/summaries.h"
#include "own_math.h"
#include "stream.h"

namespace {

namespace m = sampling::math;

// Drives the normal, gamma and Poisson functions through tables of function pointers that share
// one signature of two doubles. The reference test reads rows of name, two arguments and expected
// value, finds the function by name and applies that function's tolerance; where a plain form has
// the same name, it runs on the same row. The other tests need no file: edges and pins compare
// whole bit patterns, and the complement test compares the functions with each other. The tests
// share nothing but constant tables, so they can run in any order.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The table sits beside the math's reference points.
std::string table_path() {
    // Keeps the directory of the configured path and swaps the file name, so "/data/math.txt"
    // becomes "/data/gamma_functions.txt". With no slash in the path, find_last_of gives npos,
    // npos + 1 wraps to 0, and the bare name is opened relative to the working directory.
    const std::string beside = SAMPLING_MATH_REFERENCE;
    return beside.substr(0, beside.find_last_of('/') + 1) + "gamma_functions.txt";
}

using two_args = double (*)(double, double);

// The wrappers ignore their second argument so that functions of one argument fit two_args. A
// reference row for them still has to carry a number in that place, because the reader insists on
// four fields.
double of_log1p(double x, double) { return m::log1p(x); }
double of_expm1(double x, double) { return m::expm1(x); }
double of_lgamma(double x, double) { return m::lgamma(x); }
double of_erfc(double x, double) { return m::erfc(x); }
double of_normal_cdf(double x, double) { return m::normal_cdf(x); }
double of_normal_sf(double x, double) { return m::normal_sf(x); }
double of_normal_pdf(double x, double) { return m::normal_pdf(x); }
// Unlike the wrappers around it, this one calls the global sampling_normal_quantile, not a
// function of the math namespace.
double of_normal_quantile(double p, double) { return sampling_normal_quantile(p); }
double of_normal_cdf_plain(double x, double) { return m::normal_cdf_plain(x); }
double of_normal_quantile_plain(double p, double) { return m::normal_quantile_plain(p); }

// Because 0 selects the ulp comparison, a tolerance of 0 cannot be used to demand an exact result;
// such a demand belongs in the edge or pin tables.
struct function {
    two_args f;
    double tolerance;  // relative; 0: within 1 ulp
};

const std::map<std::string, function> &functions() {
    // Built on the first call and then shared. Returning a reference matters: callers compare an
    // iterator from one call of functions() with end() from another, which is valid only when both
    // come from the same map.
    static const std::map<std::string, function> table = {
        {"log1p", {of_log1p, 1e-13}},
        {"expm1", {of_expm1, 1e-13}},
        {"lgamma", {of_lgamma, 1e-13}},
        {"erfc", {of_erfc, 1e-13}},
        {"normal_cdf", {of_normal_cdf, 1e-13}},
        {"normal_sf", {of_normal_sf, 1e-13}},
        {"normal_pdf", {of_normal_pdf, 1e-13}},
        {"normal_quantile", {of_normal_quantile, 0.0}},
        {"gamma_p", {m::gamma_p, 1e-13}},
        {"gamma_q", {m::gamma_q, 1e-13}},
        {"gamma_p_inv", {m::gamma_p_inv, 1e-12}},
        {"gamma_q_inv", {m::gamma_q_inv, 1e-12}},
        {"gamma_density", {m::gamma_density, 1e-13}},
        {"poisson_mass", {m::poisson_mass, 1e-13}},
    };
    return table;
}

// The plain forms, against the rows of the functions they stand in for:
// their own, looser goals.
const std::map<std::string, function> &plain_forms() {
    // Each key must also be a key of functions(), since rows are looked up under that name. The
    // quantile's 1e-15 is relative: with a double's ulp between about 1.1e-16 and 2.2e-16 of its
    // value, that leaves roughly 4.5 to 9 ulps, against 1 ulp for the main form.
    static const std::map<std::string, function> table = {
        {"normal_cdf", {of_normal_cdf_plain, 1e-13}},
        {"normal_quantile", {of_normal_quantile_plain, 1e-15}},
    };
    return table;
}

// Below this a value is only checked to be as small (no relative goal).
constexpr double smallest_checked = 1e-300;

// The largest error met so far for one function, in ulps or relative according to its tolerance,
// and the row that gave it.
struct worst {
    double error = 0.0;
    std::string row;
    int rows = 0;
};

TEST(GammaFunctions, ReferenceValues) {
    std::ifstream in(table_path());
    ASSERT_TRUE(in) << "cannot read " << table_path();
    // Entries appear when a name's first row is read, so a function without rows leaves no entry;
    // the size check after the loop relies on this.
    std::map<std::string, worst> seen;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, a_text, b_text, value_text;
        // A row with fewer than four fields stops the test here, before half-read text could be
        // taken for numbers. The cast is needed because a stream converts to bool only explicitly.
        ASSERT_TRUE(static_cast<bool>(fields >> name >> a_text >> b_text >> value_text)) << line;
        const auto it = functions().find(name);
        ASSERT_NE(it, functions().end()) << line;
        // strtod, not stod: subnormal arguments are no range error here.
        const double a = std::strtod(a_text.c_str(), nullptr), b = std::strtod(b_text.c_str(), nullptr);
        const double expected = std::strtod(value_text.c_str(), nullptr);
        const double got = it->second.f(a, b);
        worst &w = seen[name];
        ++w.rows;
        // Near or at zero a relative error loses its meaning: an expected 0 would divide by zero,
        // and subnormals have fewer significant bits. Such a row only has to give a result of at
        // most 1e-290. It counts in rows, but the continue keeps it out of the worst error and
        // away from the plain form.
        if (std::fabs(expected) < smallest_checked) {
            EXPECT_LE(std::fabs(got), 1e-290) << line << ": got " << got;
            continue;
        }
        double error;
        if (it->second.tolerance == 0.0) {
            // The unit is the gap above the expected magnitude. At a power of two the gap below is
            // half as wide, so for an expected 1.0 the next double down, 1 - 2^-53, counts as 0.5.
            const double ulp = std::nextafter(std::fabs(expected), inf) - std::fabs(expected);
            error = std::fabs(got - expected) / ulp;
            EXPECT_LE(error, 1.0) << line << ": got " << got << " (ulps)";
        } else {
            // The expected value cannot be zero here, as smaller ones were passed over above. For
            // 0.25 and a tolerance of 1e-13, the result may be off by 2.5e-14. An infinite
            // expected value would give NaN and fail, so infinities belong in the edge table.
            error = std::fabs(got - expected) / std::fabs(expected);
            EXPECT_LE(error, it->second.tolerance) << line << ": got " << got;
        }
        // The test for an empty row records the first row even when its error is 0, so a function
        // that is exact throughout still prints an example.
        if (error > w.error || w.row.empty()) {
            w.error = error;
            w.row = line;
        }
        const auto plain = plain_forms().find(name);
        if (plain != plain_forms().end()) {
            // Relative even for the quantile, whose main form is measured in ulps.
            const double off = std::fabs(plain->second.f(a, b) - expected) / std::fabs(expected);
            EXPECT_LE(off, plain->second.tolerance) << line << ": the plain form";
            // The suffix gives the plain form an entry of its own, which the size check counts and
            // the summary prints separately.
            worst &p = seen[name + "_plain"];
            ++p.rows;
            // With >= an error of 0 still stores a row, and on a tie the later row wins. The comma
            // keeps both assignments under the one condition.
            if (off >= p.error) p.error = off, p.row = line;
        }
    }
    // Keys come only from the two tables, so a mismatch means too few entries: 14 functions and 2
    // plain forms must give 16. An empty reference file fails here too.
    EXPECT_EQ(seen.size(), functions().size() + plain_forms().size()) << "a function with no rows";
    for (const auto &[name, w] : seen) {
        const auto f = functions().find(name);
        // Names ending in _plain are not in functions(), so they are labelled relative, which is
        // how they were measured.
        const bool in_ulps = f != functions().end() && f->second.tolerance == 0.0;
        std::printf("  %-22s %5d rows, worst %s %.3g: %s\n", name.c_str(), w.rows, in_ulps ? "ulps" : "relative",
                    w.error, w.row.c_str());
    }
}

struct edge {
    const char *what;
    two_args f;
    double a, b, expected;
};

// Same value and sign, or both NaN.
bool same(double a, double b) {
    // Plain == would accept +0 for -0 and reject NaN against NaN, while comparing bits alone would
    // tell apart NaNs with different payloads. Hence the NaN test first and the bits second.
    return (std::isnan(a) && std::isnan(b)) || stream::bits(a) == stream::bits(b);
}

TEST(GammaFunctions, EdgesAndDomain) {
    // Functions of one argument have 0 for b. Some exact results come from the range of doubles:
    // gamma_p(1e7, 1e6) is about exp(-1.4e7), which underflows to 0, and the root of
    // gamma_p_inv(0.001, 1e-10) is near (1e-10)^1000 = 1e-10000.
    const edge edges[] = {
        {"log1p(-1)", of_log1p, -1.0, 0, -inf},
        {"log1p(-2)", of_log1p, -2.0, 0, nan},
        {"log1p(-0)", of_log1p, -0.0, 0, -0.0},
        {"log1p(inf)", of_log1p, inf, 0, inf},
        {"log1p(NaN)", of_log1p, nan, 0, nan},
        {"expm1(-inf)", of_expm1, -inf, 0, -1.0},
        {"expm1(-0)", of_expm1, -0.0, 0, -0.0},
        {"expm1(710)", of_expm1, 710.0, 0, inf},
        {"expm1(NaN)", of_expm1, nan, 0, nan},
        {"lgamma(0)", of_lgamma, 0.0, 0, inf},
        {"lgamma(1)", of_lgamma, 1.0, 0, 0.0},
        {"lgamma(2)", of_lgamma, 2.0, 0, 0.0},
        {"lgamma(-1)", of_lgamma, -1.0, 0, nan},
        {"lgamma(inf)", of_lgamma, inf, 0, inf},
        {"erfc(-inf)", of_erfc, -inf, 0, 2.0},
        {"erfc(inf)", of_erfc, inf, 0, 0.0},
        {"erfc(NaN)", of_erfc, nan, 0, nan},
        {"normal_cdf(-inf)", of_normal_cdf, -inf, 0, 0.0},
        {"normal_cdf(inf)", of_normal_cdf, inf, 0, 1.0},
        {"normal_cdf(0)", of_normal_cdf, 0.0, 0, 0.5},
        {"normal_sf(-50)", of_normal_sf, -50.0, 0, 1.0},
        {"normal_cdf(NaN)", of_normal_cdf, nan, 0, nan},
        {"normal_pdf(inf)", of_normal_pdf, inf, 0, 0.0},
        {"normal_pdf(NaN)", of_normal_pdf, nan, 0, nan},
        {"gamma_p(a = 0)", m::gamma_p, 0.0, 1.0, nan},
        {"gamma_p(a = inf)", m::gamma_p, inf, 1.0, nan},
        {"gamma_p(x < 0)", m::gamma_p, 1.0, -1.0, nan},
        {"gamma_q(NaN x)", m::gamma_q, 1.0, nan, nan},
        {"gamma_p(x = 0)", m::gamma_p, 2.0, 0.0, 0.0},
        {"gamma_q(x = 0)", m::gamma_q, 2.0, 0.0, 1.0},
        {"gamma_p(x = inf)", m::gamma_p, 2.0, inf, 1.0},
        {"gamma_q(x = inf)", m::gamma_q, 2.0, inf, 0.0},
        {"gamma_p(1e7, 1e6)", m::gamma_p, 1e7, 1e6, 0.0},
        {"gamma_q(1e7, 1e6)", m::gamma_q, 1e7, 1e6, 1.0},
        {"gamma_p_inv(p = 0)", m::gamma_p_inv, 3.0, 0.0, 0.0},
        {"gamma_p_inv(p = 1)", m::gamma_p_inv, 3.0, 1.0, inf},
        {"gamma_q_inv(q = 0)", m::gamma_q_inv, 3.0, 0.0, inf},
        {"gamma_q_inv(q = 1)", m::gamma_q_inv, 3.0, 1.0, 0.0},
        {"gamma_p_inv(p > 1)", m::gamma_p_inv, 3.0, 1.5, nan},
        {"gamma_q_inv(a < 0)", m::gamma_q_inv, -3.0, 0.5, nan},
        {"gamma_p_inv(root below 2^-1074)", m::gamma_p_inv, 0.001, 1e-10, 0.0},
        {"gamma_density(a < 1, x = 0)", m::gamma_density, 0.5, 0.0, inf},
        {"gamma_density(a = 1, x = 0)", m::gamma_density, 1.0, 0.0, 1.0},
        {"gamma_density(a > 1, x = 0)", m::gamma_density, 2.0, 0.0, 0.0},
        {"gamma_density(x < 0)", m::gamma_density, 2.0, -1.0, nan},
        {"poisson_mass(0, 0)", m::poisson_mass, 0.0, 0.0, 1.0},
        {"poisson_mass(3, 0)", m::poisson_mass, 3.0, 0.0, 0.0},
        {"poisson_mass(k not an integer)", m::poisson_mass, 2.5, 3.0, nan},
        {"poisson_mass(k < 0)", m::poisson_mass, -1.0, 3.0, nan},
        {"poisson_mass(m < 0)", m::poisson_mass, 1.0, -3.0, nan},
        {"poisson_mass(m = inf)", m::poisson_mass, 1.0, inf, 0.0},
    };
    for (const edge &e : edges) {
        const double got = e.f(e.a, e.b);
        EXPECT_TRUE(same(got, e.expected)) << e.what << ": got " << got;
    }
}

// The complements are computed directly, each with its own accuracy, and
// still add up; the normal's sides are one computation.
TEST(GammaFunctions, ComplementsAgree) {
    // Adding 0.37 repeatedly rounds a little, which does no harm because both sides get the same
    // x. At -40 the true cdf is below the smallest subnormal, so the range covers underflow as
    // well.
    for (double x = -40.0; x <= 40.0; x += 0.37) {
        EXPECT_EQ(stream::bits(m::normal_cdf(x)), stream::bits(m::normal_sf(-x))) << x;
        // Doubles are 2.2e-16 apart just below 2 and 4.4e-16 just above, so 4e-16 allows one step
        // down and none up.
        EXPECT_NEAR(m::erfc(x) + m::erfc(-x), 2.0, 4e-16) << x;
    }
    for (double a : {0.001, 0.7, 1.0, 4.5, 150.0, 3e4, 1e7}) {
        // The factors place x below, at and above a, up to 3a. The tolerance is absolute, so this
        // checks the sum and says little about the relative accuracy of the smaller tail; the
        // reference rows cover that.
        for (double f : {0.01, 0.5, 0.8, 0.99, 1.0, 1.02, 1.4, 3.0}) {
            const double x = a * f;
            EXPECT_NEAR(m::gamma_p(a, x) + m::gamma_q(a, x), 1.0, 1e-15) << a << ", " << x;
        }
    }
}

// Expected values are hexadecimal literals, which name a double exactly, with no decimal rounding
// in between.
struct pinned {
    const char *what;
    two_args f;
    double a, b, bits;
};

TEST(GammaFunctions, BitsPinned) {
    if (!own_math) GTEST_SKIP() << "the system's libm: other bits";
    // A change that stays within 1e-13 can pass the reference test and still fail here, so these
    // pins move with any change of rounding or method. The first value lies just above 2^-1022,
    // the smallest normal double.
    const pinned pins[] = {
        {"normal_cdf(-37.5)", of_normal_cdf, -37.5, 0, 0x1.08eda98086fdp-1021},
        {"normal_sf(1.25)", of_normal_sf, 1.25, 0, 0x1.b0bdd12ba9c29p-4},
        {"erfc(20)", of_erfc, 20.0, 0, 0x1.b54f244df93dep-583},
        {"lgamma(1e300)", of_lgamma, 1e300, 0, 0x1.017f38e7a1ab5p+1006},
        {"lgamma(1.0000001)", of_lgamma, 1.0000001, 0, -0x1.efd30c8e518b9p-25},
        {"expm1(12.5)", of_expm1, 12.5, 0, 0x1.060c12565ba66p+18},
        {"gamma_p(1e6, 1001000), Temme's", m::gamma_p, 1e6, 1001000.0, 0x1.aec4be6c3968ep-1},
        {"gamma_q(0.001, 0.5), small a", m::gamma_q, 0.001, 0.5, 0x1.25a2dfc8f427ap-11},
        {"gamma_q(30.5, 60), the fraction", m::gamma_q, 30.5, 60.0, 0x1.4c9d86051f526p-17},
        {"gamma_p(250, 180), the series", m::gamma_p, 250.0, 180.0, 0x1.fab15a68ebadcp-22},
        {"gamma_p_inv(3, 0.2)", m::gamma_p_inv, 3.0, 0.2, 0x1.88f8a82845ec7p+0},
        {"gamma_q_inv(1e6, 1e-250)", m::gamma_q_inv, 1e6, 1e-250, 0x1.f8f8a3c6e19bbp+19},
        {"gamma_density(2.5, 7)", m::gamma_density, 2.5, 7.0, 0x1.a04b15c0a1df5p-7},
        {"poisson_mass(1e7, 10001234)", m::poisson_mass, 1e7, 10001234.0, 0x1.ea59ae600f099p-14},
        {"normal_quantile(0.3)", of_normal_quantile, 0.3, 0, -0x1.0c7e39582c5fbp-1},
    };
    for (const pinned &p : pins) {
        const double got = p.f(p.a, p.b);
        EXPECT_EQ(stream::bits(got), stream::bits(p.bits)) << p.what << ": got " << std::hexfloat << got;
    }
}

}  // namespace
