// The lane fills against the plain loop of single draws: the cases and the
// comparison, shared by the unit test and by lanes_agree (a plain program
// that CI runs on the other machines' builds, where GoogleTest is absent).
#ifndef SAMPLING_TESTS_LANE_CASES_H
#define SAMPLING_TESTS_LANE_CASES_H

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "sampling/lanes/paths.h"
#include "sampling/sampling.h"
#include "stream.h"

namespace lane_cases {

using sampling::detail::lane_draw;
using sampling::detail::lane_path;
using sampling::detail::lane_request;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The single draw a request stands for, through the public interface.
inline double single_draw(const lane_request &r, uint64_t *seed) {
    switch (r.draw) {
        case lane_draw::unit_uniform: return sample_unit_uniform(seed);
        case lane_draw::uniform: return sample_uniform(r.a, r.b, seed);
        case lane_draw::unit_normal: return sample_unit_normal(seed);
        case lane_draw::normal: return sample_normal(r.a, r.b, seed);
        case lane_draw::lognormal: return sample_lognormal(r.a, r.b, seed);
        case lane_draw::exponential: return sample_exponential(r.a, seed);
        case lane_draw::weibull: return sample_weibull(r.a, r.b, seed);
    }
    return nan;
}

inline uint64_t steps_per_draw(const lane_request &r) {
    const bool two_steps =
        r.draw == lane_draw::unit_normal || r.draw == lane_draw::normal || r.draw == lane_draw::lognormal;
    return two_steps ? 2 : 1;
}

struct lane_case {
    const char *name;
    lane_request request;
};

// The parameters reach every special case of the lanes' math: exp's
// overflow, its subnormal results and underflow (sigma 400, mean -740),
// NaN parameters, infinite bounds; pow's powers of 0 (u = 1), overflow and
// subnormal results (shape 0.001), a power of 0 (an infinite shape) and an
// infinite one (a subnormal shape).
inline const lane_case cases[] = {
    {"unit uniform", {lane_draw::unit_uniform, 0, 0}},
    {"uniform(-3, 5)", {lane_draw::uniform, -3, 5}},
    {"uniform(0, inf)", {lane_draw::uniform, 0, inf}},
    {"unit normal", {lane_draw::unit_normal, 0, 0}},
    {"normal(10, 2)", {lane_draw::normal, 10, 2}},
    {"normal(nan, 1)", {lane_draw::normal, nan, 1}},
    {"lognormal(0, 1)", {lane_draw::lognormal, 0, 1}},
    {"lognormal(0, 400)", {lane_draw::lognormal, 0, 400}},
    {"lognormal(-740, 3)", {lane_draw::lognormal, -740, 3}},
    {"lognormal(nan, 1)", {lane_draw::lognormal, nan, 1}},
    {"exponential(2)", {lane_draw::exponential, 2, 0}},
    {"exponential(1e-300)", {lane_draw::exponential, 1e-300, 0}},  // -ln u / rate overflows to inf
    {"exponential(1e300)", {lane_draw::exponential, 1e300, 0}},    // and underflows
    {"weibull(1.5, 2)", {lane_draw::weibull, 1.5, 2}},
    {"weibull(0.5, 3)", {lane_draw::weibull, 0.5, 3}},
    {"weibull(3, 1e300)", {lane_draw::weibull, 3, 1e300}},
    {"weibull(0.001, 1)", {lane_draw::weibull, 0.001, 1}},
    {"weibull(0.01, 1e-300)", {lane_draw::weibull, 0.01, 1e-300}},
    {"weibull(1e300, 1)", {lane_draw::weibull, 1e300, 1}},
    {"weibull(inf, 1)", {lane_draw::weibull, inf, 1}},
    {"weibull(1e-310, 1)", {lane_draw::weibull, 1e-310, 1}},
};

// Sizes below, at and beyond a round of each width, and the longest rounds.
inline const int sizes[] = {0, 1, 15, 16, 17, 100, 1000, 4099, 20000};
inline const uint64_t seeds[] = {0, 1, 12345, 0x9E3779B97F4A7C15u};

inline std::vector<lane_path> available_paths() {
    std::vector<lane_path> paths;
    for (lane_path p : sampling::detail::lane_paths)
        if (sampling::detail::lane_fill_of(p) != nullptr) paths.push_back(p);
    return paths;
}

// How one path's fill of n values from seed differs from the single draws:
// empty when it gives their bits and their final state, and writes nothing
// past n.
inline std::string mismatch(lane_path path, const lane_request &r, int n, uint64_t seed, const char *what) {
    std::vector<double> expected(static_cast<size_t>(n)), got(static_cast<size_t>(n) + 1, -1.0);
    uint64_t s = seed;
    for (double &x : expected) x = single_draw(r, &s);
    uint64_t t = seed;
    sampling::detail::lane_fill_of(path)(r, got.data(), n, &t);
    std::ostringstream m;
    m << sampling::detail::lane_path_name(path) << ", " << what << ", n " << n << ", seed " << seed << ": ";
    if (t != s) return m.str() + "the state ends elsewhere";
    for (size_t i = 0; i < expected.size(); ++i)
        if (stream::bits(got[i]) != stream::bits(expected[i])) {
            m.precision(17);
            m << "value " << i << " is " << got[i] << ", the single draw " << expected[i];
            return m.str();
        }
    if (got[expected.size()] != -1.0) return m.str() + "a value written past n";
    return "";
}

// The gamma family's candidates: one shape, or the two of a ratio, as
// Marsaglia-Tsang's d = alpha - 1/3 and c = 1 / sqrt(9 d).  A shape of 1
// throws about 0.7% of its candidates (v <= 0), so blocks meet thrown ones.
struct candidate_case {
    const char *name;
    int shapes;
    double alpha[2];
};

inline const candidate_case candidate_cases[] = {
    {"gamma(1)", 1, {1.0, 0.0}},        {"gamma(2.5)", 1, {2.5, 0.0}},
    {"gamma(40)", 1, {40.0, 0.0}},      {"beta(1, 1)", 2, {1.0, 1.0}},
    {"beta(2.5, 7.5)", 2, {2.5, 7.5}},  {"beta(40, 60)", 2, {40.0, 60.0}},
};

inline const int candidate_counts[] = {1, 100, 256, 2048, 2051};

inline sampling::detail::candidate_plan plan_of(const candidate_case &c) {
    sampling::detail::candidate_plan p{c.shapes, {0, 0}, {0, 0}};
    for (int k = 0; k < c.shapes; ++k) {
        p.d[k] = c.alpha[k] - 0.3333333333333333;
        p.c[k] = 1.0 / std::sqrt(9.0 * p.d[k]);
    }
    return p;
}

// How one path's judgement of `count` candidates differs from the one at a
// time (flags and values, bit for bit): empty when it does not.
inline std::string candidate_mismatch(lane_path path, const candidate_case &c, int count, uint64_t seed) {
    const auto plan = plan_of(c);
    const size_t n = static_cast<size_t>(count);
    std::vector<uint8_t> flags[2] = {std::vector<uint8_t>(n), std::vector<uint8_t>(n)};
    std::vector<double> values[2][2] = {{std::vector<double>(n), std::vector<double>(n)},
                                        {std::vector<double>(n), std::vector<double>(n)}};
    const lane_path judged[2] = {lane_path::scalar, path};
    for (int r = 0; r < 2; ++r)
        sampling::detail::candidate_judge_of(judged[r])(plan, seed, count, flags[r].data(), values[r][0].data(),
                                                        c.shapes == 2 ? values[r][1].data() : nullptr);
    std::ostringstream m;
    m << sampling::detail::lane_path_name(path) << ", " << c.name << ", " << count << " candidates, seed " << seed
      << ": ";
    for (size_t i = 0; i < n; ++i) {
        if (flags[1][i] != flags[0][i]) {
            m << "candidate " << i << " has flags " << int{flags[1][i]} << ", one at a time " << int{flags[0][i]};
            return m.str();
        }
        for (int k = 0; k < c.shapes; ++k)
            if (stream::bits(values[1][k][i]) != stream::bits(values[0][k][i])) {
                m << "candidate " << i << " has another value for shape " << k;
                return m.str();
            }
    }
    return "";
}

// The first mismatch of every path over the whole tables, or empty.
inline std::string first_mismatch() {
    for (lane_path path : available_paths()) {
        for (const lane_case &c : cases)
            for (int n : sizes)
                for (uint64_t seed : seeds) {
                    std::string m = mismatch(path, c.request, n, seed, c.name);
                    if (!m.empty()) return m;
                }
        for (const candidate_case &c : candidate_cases)
            for (int count : candidate_counts)
                for (uint64_t seed : seeds) {
                    std::string m = candidate_mismatch(path, c, count, seed);
                    if (!m.empty()) return m;
                }
    }
    return "";
}

}  // namespace lane_cases

#endif
