// The beta functions of sampling/math/probability_functions.h (beta_functions.cpp): a few
// thousand reference values from tests/scripts/beta_functions_reference.py
// (mpmath), each met within 1e-13 relative (the inverses 1e-12, in x and in
// 1 - x), with the worst error of each function reported; closed forms and
// identities between the functions; the ends and bad inputs as one table;
// and, with the library's own math, the bits of a few values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sampling/math/probability_functions.h"
#include "own_math.h"
#include "stream.h"

namespace {

namespace m = sampling::math;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

double relative_error(double got, double expected) {
    if (got == expected) return 0.0;  // the infinities, and exact zeros
    const double error = std::fabs(got - expected) / std::fabs(expected);
    return error == error ? error : inf;
}

// ---- The reference table ----------------------------------------------------

// A function of the table: its arity, its bound, and its values (two for
// the inverses: x and 1 - x).
struct tabled {
    size_t arguments;
    double bound;
    std::function<std::vector<double>(const std::vector<double> &)> values;
};

// x and 1 - x from one of the inverses.
using inverse = double (*)(double, double, double, double *);
std::vector<double> inverse_values(inverse f, const std::vector<double> &a) {
    double y = nan;
    const double x = f(a[0], a[1], a[2], &y);
    return {x, y};
}

const std::map<std::string, tabled> &tabled_functions() {
    using v = std::vector<double>;
    static const std::map<std::string, tabled> functions = {
        {"lbeta", {2, 1e-13, [](const v &a) { return v{m::lbeta(a[0], a[1])}; }}},
        {"beta_inc", {3, 1e-13, [](const v &a) { return v{m::beta_inc(a[0], a[1], a[2])}; }}},
        {"beta_inc_c", {3, 1e-13, [](const v &a) { return v{m::beta_inc_c(a[0], a[1], a[2])}; }}},
        {"beta_density", {3, 1e-13, [](const v &a) { return v{m::beta_density(a[0], a[1], a[2])}; }}},
        {"binomial_mass", {3, 1e-13, [](const v &a) { return v{m::binomial_mass(a[0], a[1], a[2])}; }}},
        {"beta_inc_inv", {3, 1e-12, [](const v &a) { return inverse_values(m::beta_inc_inv, a); }}},
        {"beta_inc_c_inv", {3, 1e-12, [](const v &a) { return inverse_values(m::beta_inc_c_inv, a); }}},
        {"student_t_cdf", {2, 1e-13, [](const v &a) { return v{m::student_t_cdf(a[0], a[1])}; }}},
        {"student_t_sf", {2, 1e-13, [](const v &a) { return v{m::student_t_sf(a[0], a[1])}; }}},
        {"student_t_pdf", {2, 1e-13, [](const v &a) { return v{m::student_t_pdf(a[0], a[1])}; }}},
        {"student_t_quantile", {2, 1e-12, [](const v &a) { return v{m::student_t_quantile(a[0], a[1])}; }}},
    };
    return functions;
}

struct worst {
    int rows = 0;
    double error = 0.0;
    std::string line;
};

TEST(BetaFunctions, MeetsTheReferenceTable) {
    std::ifstream in(SAMPLING_BETA_FUNCTIONS_TABLE);
    ASSERT_TRUE(in) << "cannot read " << SAMPLING_BETA_FUNCTIONS_TABLE;
    std::map<std::string, worst> worst_of;
    int reported = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        const auto found = tabled_functions().find(name);
        ASSERT_NE(found, tabled_functions().end()) << "an unknown function: " << line;
        std::vector<double> numbers;
        for (std::string word; fields >> word;) numbers.push_back(std::strtod(word.c_str(), nullptr));
        const tabled &f = found->second;
        const std::vector<double> arguments(numbers.begin(),
                                            numbers.begin() + static_cast<long>(f.arguments));
        const std::vector<double> got = f.values(arguments);
        ASSERT_EQ(numbers.size(), f.arguments + got.size()) << line;
        worst &w = worst_of[name];
        w.rows += 1;
        for (size_t i = 0; i < got.size(); ++i) {
            const double error = relative_error(got[i], numbers[f.arguments + i]);
            if (error > f.bound && reported++ < 40) {
                ADD_FAILURE() << line << ": got " << std::hexfloat << got[i] << std::defaultfloat
                              << ", relative error " << error;
            }
            if (error > w.error) {
                w.error = error;
                w.line = line;
            }
        }
    }
    // Every function has its rows, and the worst of each is on record.
    for (const auto &[name, f] : tabled_functions()) {
        const worst &w = worst_of[name];
        EXPECT_GT(w.rows, 100) << name << " has too few rows";
        EXPECT_LE(w.error, f.bound) << name;
        std::printf("%-20s %5d rows, worst relative error %.3g at %s\n", name.c_str(), w.rows, w.error,
                    w.line.c_str());
    }
}

// ---- Closed forms and identities ---------------------------------------------

// Student's t with 1 degree of freedom is the Cauchy, P(T <= -s) =
// atan(1/s)/pi; with 2, P(T <= -s) = 1 / (r (r + s)), r = sqrt(2 + s^2).
TEST(BetaFunctions, StudentsClosedForms) {
    const double pi = 3.141592653589793;
    for (const double s : {1e-8, 0.3, 1.0, 2.5, 40.0, 1e5, 1e12, 1e200}) {
        const double cauchy = std::atan(1.0 / s) / pi;
        EXPECT_LE(relative_error(m::student_t_cdf(1.0, -s), cauchy), 1e-13) << s;
        EXPECT_LE(relative_error(m::student_t_sf(1.0, s), cauchy), 1e-13) << s;
        EXPECT_LE(relative_error(m::student_t_pdf(1.0, s), 1.0 / (pi * (1.0 + s * s))), 1e-13) << s;
        if (s < 1e150) {
            const double r = std::sqrt(2.0 + s * s), two = 1.0 / (r * (r + s));
            EXPECT_LE(relative_error(m::student_t_cdf(2.0, -s), two), 1e-13) << s;
            // (Below 0.3, the rounding of the probability itself moves t by more.)
            if (s >= 0.3) {
                EXPECT_LE(relative_error(m::student_t_quantile(2.0, two), -s), 1e-12) << s;
            }
        }
    }
    // Near p = 1/2 the quantile keeps its relative precision: t ~ (p - 1/2) / pdf(0).
    const double p = 0.5 - 0x1p-40;
    EXPECT_LE(relative_error(m::student_t_quantile(1.0, p), -std::tan(3.141592653589793 * 0x1p-40)), 1e-13);
    EXPECT_EQ(m::student_t_quantile(7.0, 1.0 - p), -m::student_t_quantile(7.0, p));
}

// I_x(a, 1) = x^a and 1 - I_x(1, b) = (1 - x)^b, both tails directly; the
// binomial masses summed against the incomplete beta of the same count;
// and the inverse of each tail landing on the same point.
TEST(BetaFunctions, IdentitiesBetweenTheFunctions) {
    for (const double a : {1e-3, 0.5, 3.0, 700.0}) {
        for (const double x : {1e-250, 1e-9, 0.25, 0.75, 1.0 - 0x1p-40}) {
            EXPECT_LE(relative_error(m::beta_inc(a, 1.0, x), std::pow(x, a)), 1e-13) << a << " " << x;
            EXPECT_LE(relative_error(m::beta_density(a, 1.0, x), a * std::pow(x, a - 1.0)), 1e-13)
                << a << " " << x;
        }
        for (const double w : {0.5, 0.25, 0x1p-20, 0x1p-52}) {  // 1 - w exact
            EXPECT_LE(relative_error(m::beta_inc_c(1.0, a, 1.0 - w), std::pow(w, a)), 1e-13) << a << " " << w;
        }
    }
    // P(K <= k) = 1 - I_p(k + 1, n - k): a sum of positive masses, within
    // n rounding errors of its own.
    for (const double p : {0.02, 0.5, 0.9}) {
        const double n = 60.0;
        double below = 0.0;
        for (double k = 0.0; k < n; k += 1.0) {
            below += m::binomial_mass(k, n, p);
            EXPECT_LE(relative_error(below, m::beta_inc_c(k + 1.0, n - k, p)), 1e-13) << p << " " << k;
        }
    }
    for (const double q : {1e-200, 1e-7, 0.25, 0.75}) {
        double y_c = nan, y = nan;
        const double x_c = m::beta_inc_c_inv(2.5, 40.0, q, &y_c);
        const double x = m::beta_inc_inv(40.0, 2.5, q, &y);
        EXPECT_EQ(x_c, y) << q;  // 1 - I_x(a, b) = I_(1-x)(b, a)
        EXPECT_EQ(y_c, x) << q;
        EXPECT_LE(relative_error(m::beta_inc(40.0, 2.5, y_c), q), 1e-12) << q;  // from the small side
    }
}

// ---- The ends and bad inputs ---------------------------------------------------

struct end_case {
    const char *what;
    double got, expected;
};

double inverse_x(double a, double b, double p) { return m::beta_inc_inv(a, b, p, nullptr); }
double inverse_y(double a, double b, double p) {
    double y = -1.0;
    m::beta_inc_inv(a, b, p, &y);
    return y;
}
double c_inverse_y(double a, double b, double q) {
    double y = -1.0;
    m::beta_inc_c_inv(a, b, q, &y);
    return y;
}

TEST(BetaFunctions, EndsAndBadInputs) {
    const double largest = 0x1p900;
    const end_case table[] = {
        {"lbeta at 0", m::lbeta(0.0, 1.0), nan},
        {"lbeta of NaN", m::lbeta(nan, 1.0), nan},
        {"lbeta with +inf", m::lbeta(2.0, inf), -inf},
        {"lbeta(1, 1)", m::lbeta(1.0, 1.0), 0.0},
        {"beta_inc, a = 0", m::beta_inc(0.0, 1.0, 0.5), nan},
        {"beta_inc, b < 0", m::beta_inc(1.0, -1.0, 0.5), nan},
        {"beta_inc, a = +inf", m::beta_inc(inf, 1.0, 0.5), nan},
        {"beta_inc, a beyond 2^900", m::beta_inc(2.0 * largest, 1.0, 0.5), nan},
        {"beta_inc, x < 0", m::beta_inc(1.0, 1.0, -0.25), nan},
        {"beta_inc, x > 1", m::beta_inc(1.0, 1.0, 1.25), nan},
        {"beta_inc_c, x NaN", m::beta_inc_c(1.0, 1.0, nan), nan},
        {"beta_inc at 0", m::beta_inc(2.0, 3.0, 0.0), 0.0},
        {"beta_inc at 1", m::beta_inc(2.0, 3.0, 1.0), 1.0},
        {"beta_inc_c at 0", m::beta_inc_c(2.0, 3.0, 0.0), 1.0},
        {"beta_inc_c at 1", m::beta_inc_c(2.0, 3.0, 1.0), 0.0},
        {"beta_inc at a, b = 2^900, the mean", m::beta_inc(largest, largest, 0.5), 0.5},
        {"beta_inc_inv at 0", inverse_x(2.0, 3.0, 0.0), 0.0},
        {"beta_inc_inv at 0, 1 - x", inverse_y(2.0, 3.0, 0.0), 1.0},
        {"beta_inc_inv at 1", inverse_x(2.0, 3.0, 1.0), 1.0},
        {"beta_inc_inv at 1, 1 - x", inverse_y(2.0, 3.0, 1.0), 0.0},
        {"beta_inc_c_inv at 0, 1 - x", c_inverse_y(2.0, 3.0, 0.0), 0.0},
        {"beta_inc_c_inv at 1, 1 - x", c_inverse_y(2.0, 3.0, 1.0), 1.0},
        {"beta_inc_inv, p > 1", inverse_x(2.0, 3.0, 1.5), nan},
        {"beta_inc_inv, p NaN: 1 - x", inverse_y(2.0, 3.0, nan), nan},
        {"beta_inc_inv, b = 0", inverse_x(2.0, 0.0, 0.5), nan},
        {"beta_inc_inv, a, b = 2^900", inverse_x(largest, largest, 0.5), 0.5},
        {"beta_density, x < 0", m::beta_density(2.0, 3.0, -1.0), nan},
        {"beta_density at 0, a < 1", m::beta_density(0.5, 3.0, 0.0), inf},
        {"beta_density at 0, a = 1", m::beta_density(1.0, 3.0, 0.0), 3.0},
        {"beta_density at 0, a > 1", m::beta_density(2.0, 3.0, 0.0), 0.0},
        {"beta_density at 1, b < 1", m::beta_density(2.0, 0.5, 1.0), inf},
        {"beta_density at 1, b = 1", m::beta_density(2.0, 1.0, 1.0), 2.0},
        {"beta_density at 1, b > 1", m::beta_density(2.0, 3.0, 1.0), 0.0},
        {"binomial_mass, k below 0", m::binomial_mass(-1.0, 10.0, 0.5), 0.0},
        {"binomial_mass, k above n", m::binomial_mass(11.0, 10.0, 0.5), 0.0},
        {"binomial_mass, k not whole", m::binomial_mass(2.5, 10.0, 0.5), nan},
        {"binomial_mass, k NaN", m::binomial_mass(nan, 10.0, 0.5), nan},
        {"binomial_mass, n not whole", m::binomial_mass(2.0, 10.5, 0.5), nan},
        {"binomial_mass, n above 2^53", m::binomial_mass(2.0, 0x1p54, 0.5), nan},
        {"binomial_mass, p > 1", m::binomial_mass(2.0, 10.0, 1.5), nan},
        {"binomial_mass, p = 0, k = 0", m::binomial_mass(0.0, 10.0, 0.0), 1.0},
        {"binomial_mass, p = 0, k = 1", m::binomial_mass(1.0, 10.0, 0.0), 0.0},
        {"binomial_mass, p = 1, k = n", m::binomial_mass(10.0, 10.0, 1.0), 1.0},
        {"binomial_mass, n = 0", m::binomial_mass(0.0, 0.0, 0.3), 1.0},
        {"binomial_mass, all of a tiny p at k = 0", m::binomial_mass(0.0, 1e9, 1e-300), 1.0},
        {"student_t_cdf, dof 0", m::student_t_cdf(0.0, 1.0), nan},
        {"student_t_cdf, dof < 0", m::student_t_cdf(-2.0, 1.0), nan},
        {"student_t_cdf, t NaN", m::student_t_cdf(3.0, nan), nan},
        {"student_t_cdf at -inf", m::student_t_cdf(3.0, -inf), 0.0},
        {"student_t_cdf at +inf", m::student_t_cdf(3.0, inf), 1.0},
        {"student_t_cdf at 0", m::student_t_cdf(3.0, 0.0), 0.5},
        {"student_t_sf at -inf", m::student_t_sf(3.0, -inf), 1.0},
        {"student_t_cdf, dof +inf", m::student_t_cdf(inf, -1.5), m::normal_cdf(-1.5)},
        {"student_t_sf, dof 2^90", m::student_t_sf(0x1p90, 3.0), m::normal_sf(3.0)},
        {"student_t_pdf, dof +inf", m::student_t_pdf(inf, 0.5), m::normal_pdf(0.5)},
        {"student_t_pdf at +inf", m::student_t_pdf(3.0, inf), 0.0},
        {"student_t_pdf, dof NaN", m::student_t_pdf(nan, 1.0), nan},
        {"student_t_quantile at 0", m::student_t_quantile(3.0, 0.0), -inf},
        {"student_t_quantile at 1", m::student_t_quantile(3.0, 1.0), inf},
        {"student_t_quantile at 1/2", m::student_t_quantile(3.0, 0.5), 0.0},
        {"student_t_quantile, p < 0", m::student_t_quantile(3.0, -0.5), nan},
        {"student_t_quantile, dof NaN", m::student_t_quantile(nan, 0.5), nan},
        {"student_t_quantile beyond the doubles", m::student_t_quantile(0.5, 1e-300), -inf},
    };
    for (const end_case &c : table) {
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(c.got)) << c.what << ": got " << c.got;
        } else {
            EXPECT_EQ(c.got, c.expected) << c.what;
        }
    }
}

// ---- Bits ----------------------------------------------------------------------

// A value from each method (the power series and its log form, the
// continued fraction, the asymptotic expansion, Stirling's power terms, the
// inverse's iteration, Student's far tail), to the bit: the same on every
// IEEE-754 machine.  With the system's libm the accuracy tests above hold
// instead.
TEST(BetaFunctions, PinnedBits) {
    if (!own_math) GTEST_SKIP() << "the system's libm: bits not pinned";
    struct pinned {
        const char *what;
        double got, bits;
    };
    const pinned table[] = {
        {"power series", m::beta_inc(2.5, 11.0, 0.05), 0x1.c60b4faa2020fp-5},
        {"complement of a small a", m::beta_inc_c(1e-3, 1e6, 1e-7), 0x1.dd9fb954fb3bbp-10},
        {"continued fraction", m::beta_inc(2.5, 11.0, 0.3), 0x1.b96d2e86cb70fp-1},
        {"asymptotic expansion", m::beta_inc(1e6, 1e6, 0.4995), 0x1.42260f38ddf37p-4},
        {"Stirling's power terms", m::beta_density(150.0, 1e6, 1e-6), 0x1.d547e8829d4f3p-848},
        {"binomial mass", m::binomial_mass(5e8 + 60000.0, 1e9, 0.5), 0x1.439f89a4b654cp-26},
        {"inverse", m::beta_inc_inv(2.0, 3.0, 0.3, nullptr), 0x1.16ebd0ecac2bdp-2},
        {"Student's quantile", m::student_t_quantile(3.0, 0.01), -0x1.229ae02999d8ap+2},
        {"Student's far tail", m::student_t_cdf(0.01, -1e300), 0x1.fcd5df138ab79p-12},
    };
    for (const pinned &p : table) {
        EXPECT_EQ(stream::bits(p.got), stream::bits(p.bits)) << p.what << ": got " << std::hexfloat << p.got;
    }
}

}  // namespace
