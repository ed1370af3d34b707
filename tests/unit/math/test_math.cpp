// The library's own log, exp, sin and pow: the special values of C99 Annex F
// and the thresholds, as one table; and a few thousand correctly rounded
// values from sampling/math/math_tables.py (mpmath), each of which must be met
// within 1 ulp (almost all exactly).  bench/math_accuracy measures the
// errors over millions of inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "sampling/math/math.h"
#include "stream.h"

namespace {

namespace m = sampling::math;

// Holds log, exp, sin and pow to two standards: the table of special values must match bit for
// bit, while the rows of the reference file may be 1 ulp off. Both tests work on bit patterns
// converted by the helpers of stream.h, which is how signed zeros are told apart and distances in
// ulps are counted. The special values go through wrappers with one common signature; the file
// test picks the function by name. Neither test depends on the other.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double dmax = std::numeric_limits<double>::max();
constexpr double tiny = std::numeric_limits<double>::denorm_min();  // 2^-1074
constexpr double min_normal = std::numeric_limits<double>::min();   // 2^-1022

using stream::bits;
using stream::from_bits;

// Same value and sign (+0 and -0 differ), or both NaN.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b); }

// For log, exp and sin the y column is a 0 that the wrapper ignores.
struct special {
    const char *what;
    double (*f)(double, double);
    double x, y, expected;
};

// The four functions behind one signature, for the table.
double of_log(double x, double) { return m::log(x); }
double of_exp(double x, double) { return m::exp(x); }
double of_sin(double x, double) { return m::sin(x); }
double of_pow(double x, double y) { return m::pow(x, y); }

// Expected values must parse to the exact double, since no tolerance applies. Thresholds come as
// neighbouring cases: exp(-2^-53) is 1 - 2^-53, but exp(-2^-54) rounds to 1; 2^-1074 is the
// smallest subnormal, but 2^-1075 lies halfway to zero and rounds to even, giving 0. The sine of
// the double nearest pi is the small amount, about 1.22e-16, by which that double misses pi. In
// the parity rows for pow, 2^53 - 1 is the largest odd double; from 2^53 up every double is even.
const special specials[] = {
    // log
    {"log(+0)", of_log, 0.0, 0, -inf},
    {"log(-0)", of_log, -0.0, 0, -inf},
    {"log(1)", of_log, 1.0, 0, 0.0},
    {"log(-1)", of_log, -1.0, 0, nan},
    {"log(-inf)", of_log, -inf, 0, nan},
    {"log(+inf)", of_log, inf, 0, inf},
    {"log(NaN)", of_log, nan, 0, nan},
    {"log(smallest subnormal)", of_log, tiny, 0, -744.4400719213812},
    {"log(largest subnormal)", of_log, min_normal - tiny, 0, -708.3964185322641},
    {"log(smallest normal)", of_log, min_normal, 0, -708.3964185322641},
    {"log(largest double)", of_log, dmax, 0, 709.782712893384},
    {"log(2^-64), the smallest unit draw", of_log, 0x1p-64, 0, -44.3614195558365},
    {"log(1 - 2^-53)", of_log, 1.0 - 0x1p-53, 0, -0x1p-53},
    {"log(1 + 2^-52)", of_log, 1.0 + 0x1p-52, 0, 0x1.fffffffffffffp-53},
    {"log(e)", of_log, 2.718281828459045, 0, 1.0},
    // exp
    {"exp(+0)", of_exp, 0.0, 0, 1.0},
    {"exp(-0)", of_exp, -0.0, 0, 1.0},
    {"exp(+inf)", of_exp, inf, 0, inf},
    {"exp(-inf)", of_exp, -inf, 0, 0.0},
    {"exp(NaN)", of_exp, nan, 0, nan},
    {"exp(smallest subnormal)", of_exp, tiny, 0, 1.0},
    {"exp(-2^-54)", of_exp, -0x1p-54, 0, 1.0},
    {"exp(-2^-53)", of_exp, -0x1p-53, 0, 1.0 - 0x1p-53},
    {"exp(1)", of_exp, 1.0, 0, 2.718281828459045},
    {"exp, largest finite", of_exp, 709.782712893384, 0, 1.7976931348622732e308},
    {"exp, first overflow", of_exp, 709.7827128933841, 0, inf},
    {"exp(710)", of_exp, 710.0, 0, inf},
    {"exp(1000)", of_exp, 1000.0, 0, inf},
    {"exp, into the subnormals", of_exp, -709.0, 0, 1.2167807506234229e-308},
    {"exp(-740)", of_exp, -740.0, 0, 4.2e-322},
    {"exp(-745), the smallest subnormal", of_exp, -745.0, 0, tiny},
    {"exp, last nonzero", of_exp, -745.1332191019411, 0, tiny},
    {"exp, first zero", of_exp, -745.1332191019412, 0, 0.0},
    {"exp(-746)", of_exp, -746.0, 0, 0.0},
    {"exp(-1000)", of_exp, -1000.0, 0, 0.0},
    // sin
    {"sin(+0)", of_sin, 0.0, 0, 0.0},
    {"sin(-0)", of_sin, -0.0, 0, -0.0},
    {"sin(smallest subnormal)", of_sin, tiny, 0, tiny},
    {"sin(-smallest subnormal)", of_sin, -tiny, 0, -tiny},
    {"sin(2^-30)", of_sin, 0x1p-30, 0, 0x1p-30},
    {"sin(+inf)", of_sin, inf, 0, nan},
    {"sin(-inf)", of_sin, -inf, 0, nan},
    {"sin(NaN)", of_sin, nan, 0, nan},
    {"sin beyond the domain", of_sin, 32.5, 0, nan},
    {"sin(32), the domain's end", of_sin, 32.0, 0, 0.5514266812416906},
    {"sin(-32)", of_sin, -32.0, 0, -0.5514266812416906},
    {"sin(pi), nearest double", of_sin, 3.141592653589793, 0, 1.2246467991473532e-16},
    {"sin(2 pi), nearest double", of_sin, 6.283185307179586, 0, -2.4492935982947064e-16},
    {"sin(pi/2), nearest double", of_sin, 1.5707963267948966, 0, 1.0},
    {"sin(3 pi/2), nearest double", of_sin, 4.71238898038469, 0, -1.0},
    {"sin(2 pi 2^-64), the smallest angle drawn", of_sin, 0x1p-64 * 6.283185307179586, 0,
     0x1p-64 * 6.283185307179586},
    // pow: zeros, ones, infinities and NaN
    {"pow(NaN, 0)", of_pow, nan, 0.0, 1.0},
    {"pow(NaN, -0)", of_pow, nan, -0.0, 1.0},
    {"pow(1, NaN)", of_pow, 1.0, nan, 1.0},
    {"pow(1, inf)", of_pow, 1.0, inf, 1.0},
    {"pow(-1, inf)", of_pow, -1.0, inf, 1.0},
    {"pow(-1, -inf)", of_pow, -1.0, -inf, 1.0},
    {"pow(NaN, 1)", of_pow, nan, 1.0, nan},
    {"pow(2, NaN)", of_pow, 2.0, nan, nan},
    {"pow(+0, -3)", of_pow, 0.0, -3.0, inf},
    {"pow(-0, -3)", of_pow, -0.0, -3.0, -inf},
    {"pow(-0, -2)", of_pow, -0.0, -2.0, inf},
    {"pow(-0, -0.5)", of_pow, -0.0, -0.5, inf},
    {"pow(+0, 3)", of_pow, 0.0, 3.0, 0.0},
    {"pow(-0, 3)", of_pow, -0.0, 3.0, -0.0},
    {"pow(-0, 2)", of_pow, -0.0, 2.0, 0.0},
    {"pow(-0, 0.5)", of_pow, -0.0, 0.5, 0.0},
    {"pow(-0, -inf)", of_pow, -0.0, -inf, inf},
    {"pow(0.5, -inf)", of_pow, 0.5, -inf, inf},
    {"pow(2, -inf)", of_pow, 2.0, -inf, 0.0},
    {"pow(0.5, inf)", of_pow, 0.5, inf, 0.0},
    {"pow(-2, inf)", of_pow, -2.0, inf, inf},
    {"pow(-inf, -3)", of_pow, -inf, -3.0, -0.0},
    {"pow(-inf, -2)", of_pow, -inf, -2.0, 0.0},
    {"pow(-inf, 3)", of_pow, -inf, 3.0, -inf},
    {"pow(-inf, 2.5)", of_pow, -inf, 2.5, inf},
    {"pow(+inf, -1)", of_pow, inf, -1.0, 0.0},
    {"pow(+inf, 0.5)", of_pow, inf, 0.5, inf},
    {"pow(-2, 0.5): negative base, not an integer", of_pow, -2.0, 0.5, nan},
    {"pow(-2, 3)", of_pow, -2.0, 3.0, -8.0},
    {"pow(-2, -2)", of_pow, -2.0, -2.0, 0.25},
    {"pow(-1, 2^60): even", of_pow, -1.0, 0x1p60, 1.0},
    {"pow(-1, 2^53 + 2): even", of_pow, -1.0, 0x1p53 + 2.0, 1.0},
    {"pow(-1, 2^53 - 1): odd", of_pow, -1.0, 0x1p53 - 1.0, -1.0},
    // pow: exact cases, thresholds and the samplers' range
    {"pow(2, 0.5)", of_pow, 2.0, 0.5, 1.4142135623730951},
    {"pow(10, 2)", of_pow, 10.0, 2.0, 100.0},
    {"pow(2, 1023)", of_pow, 2.0, 1023.0, 0x1p1023},
    {"pow(2, 1024): overflow", of_pow, 2.0, 1024.0, inf},
    {"pow(-2, 1025): overflow, odd", of_pow, -2.0, 1025.0, -inf},
    {"pow(2, -1074)", of_pow, 2.0, -1074.0, tiny},
    {"pow(2, -1075): underflow", of_pow, 2.0, -1075.0, 0.0},
    {"pow(-2, -1075): underflow, odd", of_pow, -2.0, -1075.0, -0.0},
    {"pow(2, -1022)", of_pow, 2.0, -1022.0, min_normal},
    {"pow(0.5, 1e300)", of_pow, 0.5, 1e300, 0.0},
    {"pow(0.5, -1e300)", of_pow, 0.5, -1e300, inf},
    {"pow(1 - 2^-53, 2^60)", of_pow, 1.0 - 0x1p-53, 0x1p60, 2.5722093726423967e-56},
    {"pow(2^-64, 1000): the boost's extreme", of_pow, 0x1p-64, 1000.0, 0.0},
    {"pow(2^-64, 16)", of_pow, 0x1p-64, 16.0, 0x1p-1024},
    {"pow(smallest subnormal, 0.5)", of_pow, tiny, 0.5, 2.2227587494850775e-162},
    {"pow(largest double, -1)", of_pow, dmax, -1.0, 5.562684646268003e-309},
    {"pow(x, 1) is x", of_pow, 0.7310585786300049, 1.0, 0.7310585786300049},
    {"pow(1e-300, 1e-300)", of_pow, 1e-300, 1e-300, 1.0},
};

// The sin rows also fix its domain: 32 and -32 give values, while 32.5 gives NaN, where the
// standard sine would return a number. Each row is checked with EXPECT, so one run reports all
// mismatches.
TEST(Math, SpecialValuesAndThresholds) {
    for (const special &s : specials) {
        const double got = s.f(s.x, s.y);
        EXPECT_TRUE(same(got, s.expected))
            << s.what << ": got " << got << " (" << std::hexfloat << got << "), expected " << s.expected;
    }
}

// Distance in ulps between two finite doubles of the same sign.
uint64_t ulps_apart(double a, double b) {
    // For doubles of one sign, bit patterns read as integers rise with the magnitude, and
    // neighbours differ by 1, even across a power of two or from subnormal to normal. So 1.0
    // (0x3ff0000000000000) and 1 - 2^-53 (0x3fefffffffffffff) are 1 apart. With opposite signs the
    // top bit dominates: +0 and -0 would be 2^63 apart.
    const uint64_t x = bits(a), y = bits(b);
    // The smaller is taken from the larger because an unsigned difference the other way round
    // would wrap to a huge number.
    return x > y ? x - y : y - x;
}

// A row is a name, the argument bits (two words for pow, one otherwise) and the bits of the
// expected result.
TEST(Math, ReferenceValuesWithinOneUlp) {
    std::ifstream in(SAMPLING_MATH_REFERENCE);
    ASSERT_TRUE(in) << "cannot read " << SAMPLING_MATH_REFERENCE;
    std::string line;
    int checked = 0, exact = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        std::vector<uint64_t> v;
        // Reading the words as hexadecimal bit patterns brings each double in unchanged, with no
        // decimal conversion that could cost part of the 1 ulp allowed. A word that is not
        // hexadecimal makes stoull throw, which fails the test.
        for (std::string word; fields >> word;) v.push_back(std::stoull(word, nullptr, 16));
        // Guards the indexing below: v[0] and v.back() need a non-empty row, and the exponent of
        // pow is v[1], which must not be the expected value.
        ASSERT_EQ(v.size(), name == "pow" ? 3u : 2u) << line;
        // The expected result is the last word whatever the number of arguments.
        const double x = from_bits(v[0]), expected = from_bits(v.back());
        double got;
        if (name == "log")
            got = m::log(x);
        else if (name == "exp")
            got = m::exp(x);
        else if (name == "sin")
            got = m::sin(x);
        else
            got = m::pow(x, from_bits(v[1]));
        // Has to come before the distance, which is only meaningful for equal signs. It also
        // catches a zero of the wrong sign, which the == in the count below would accept.
        ASSERT_EQ(std::signbit(got), std::signbit(expected)) << line;
        EXPECT_LE(ulps_apart(got, expected), 1u) << line << ": got " << std::hexfloat << got;
        // Adds 1 when the result is the correctly rounded one and 0 when it is a neighbour.
        exact += got == expected;
        ++checked;
    }
    // Without this an empty or shortened file would pass, as the loop would check little and the
    // share below holds at 0 of 0. That share uses integer division: of 4001 rows, 4001 / 100 = 40
    // may be inexact, so at least 3961 must be exact.
    EXPECT_GT(checked, 4000);
    // Correct rounding fails about once in a thousand results (README).
    EXPECT_GE(exact, checked - checked / 100) << exact << " of " << checked << " correctly rounded";
}

}  // namespace
