// fill_cases.h - the table of fills and their single draws: every family
// of the registry, with parameters that reach each path of its fill, and the
// lengths where its fill's blocks begin and end.  Shared by the fill tests
// and by fills_agree, which runs the table over many seeds.
#ifndef SAMPLING_TESTS_FILL_CASES_H
#define SAMPLING_TESTS_FILL_CASES_H

#include <cmath>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "family_registry.h"
#include "sampling/distributions.h"
#include "sampling/fills/gamma_family.h"
#include "sampling/sampling.h"

namespace fill_cases {

using sampling::detail::lane_path;
using Single = std::function<double(uint64_t *)>;
using Fill = std::function<void(double *, int, int, uint64_t *)>;
using FillOn = std::function<void(lane_path, double *, int, int, uint64_t *)>;

struct Sampler {
    std::string name;
    Single one;
    Fill fill;  // the public fill, on the lane path the CPU's fills take
    std::vector<int> lengths;
    FillOn fill_on = nullptr;  // the gamma family's: the same fill on any lane path
};

// A case of the family `family` at these parameters: its single draw and
// its public fill, through the registry.
inline Sampler family_case(std::string name, const char *family, std::vector<double> params,
                           std::vector<int> lengths, FillOn fill_on = nullptr) {
    const sampling::detail::family &f = sampling::detail::family_named(family);
    if (!sampling::detail::params_fit(f, params.data(), params.size()))
        throw std::invalid_argument("fill_cases: wrong parameters for " + name);
    return {std::move(name), [&f, params](uint64_t *s) { return f.draw(params.data(), s); },
            [&f, params](double *o, int n, int th, uint64_t *s) { f.fill(params.data(), o, n, th, s); },
            std::move(lengths), std::move(fill_on)};
}

// The gamma family judges candidates in blocks of 256 to 2048 (a ratio takes
// two candidates a draw), and one thread fills by blocks from 256 draws on.
inline const std::vector<int> gamma_lengths = {0,    1,    255,  256,  257,  1023, 1024,   1025,
                                               2047, 2048, 2049, 4095, 4096, 4097, 100003, 1000000};

// Student's t: the one-thread switch to blocks at 256 draws, blocks of 1024
// positions (about 200 draws) on several threads, and of up to 32768 (about
// 6000) on one.
inline const std::vector<int> student_t_lengths = {0, 1, 255, 256, 257, 1025, 4097, 6553, 20000, 100003};

inline std::vector<Sampler> samplers() {
    using sampling::detail::fill_beta_on;
    using sampling::detail::fill_gamma_on;
    using sampling::detail::fill_laplace_on;
    using sampling::detail::fill_pert_on;
    using sampling::detail::fill_student_t_on;
    const std::vector<int> fixed = {0, 1, 2, 65535, 65536, 65537, 3 * 65536 + 5, 2000000};
    std::vector<Sampler> t = {
        family_case("unit uniform", "unit_uniform", {}, fixed),
        family_case("uniform", "uniform", {-2, 5}, fixed),
        family_case("unit normal", "unit_normal", {}, fixed),
        family_case("normal", "normal", {3, 0.5}, fixed),
        family_case("lognormal", "lognormal", {1, 2}, fixed),
        family_case("90% interval", "normal_from_90_ci", {-1, 4}, fixed),
        family_case("to", "to", {10, 10000}, fixed),
    };
    // Shapes around 1 throw candidates away (v <= 0) often; 10.5 and above
    // never do; below 1 the boost draws one more step (its power underflows
    // for the most part at 0.01).
    for (double alpha : {1.0, 1.02, 1.5, 3.0, 10.0, 10.5, 0.5, 0.01, 1e6}) {
        t.push_back(family_case("gamma " + std::to_string(alpha), "gamma", {alpha}, gamma_lengths,
                                [=](lane_path p, double *o, int n, int th, uint64_t *s) {
                                    fill_gamma_on(p, alpha, o, n, th, s);
                                }));
    }
    // A ratio's first gamma waits for its second: shapes in both orders, one
    // of them near 1 (many thrown candidates between the two), both far.
    for (auto shapes : std::vector<std::pair<double, double>>{{2, 3},
                                                              {1.5, 40},
                                                              {12, 800},
                                                              {0.5, 30},
                                                              {5e5, 3},
                                                              {10, 1.4},
                                                              {1.4, 10},
                                                              {4.6, 1.4},
                                                              {2, 2},
                                                              {1.4, 1.4},
                                                              {1, 1}}) {
        const double a = shapes.first, b = shapes.second;
        t.push_back(family_case(
            "beta " + std::to_string(a) + ", " + std::to_string(b), "beta", {a, b}, gamma_lengths,
            [=](lane_path p, double *o, int n, int th, uint64_t *s) { fill_beta_on(p, a, b, o, n, th, s); }));
    }
    // The rule of succession: beta(successes + 1, failures + 1).  Few
    // successes or failures put a shape near 1.
    for (auto counts : std::vector<std::pair<double, double>>{
             {2, 3}, {1.5, 40}, {1, 0.5}, {0, 3}, {0, 0}, {12, 800}, {0.5, 30}, {5e5, 3}}) {
        const double a = counts.first, b = counts.second;
        t.push_back(family_case("laplace " + std::to_string(a) + ", " + std::to_string(b), "laplace", {a, b},
                                {0, 1, 255, 256, 257, 2049, 4097, 300000},
                                [=](lane_path p, double *o, int n, int th, uint64_t *s) {
                                    fill_laplace_on(p, a, b, o, n, th, s);
                                }));
    }
    // The elicited distributions: the one-step fills, PERT on the beta fill
    // (modes near either bound and in the middle run by blocks, one at a
    // bound on the calling thread), the counts on both sides of their
    // switches, Student's t, and parameters outside the domains (NaN draws
    // that take no steps).  One-step fills go parallel from 2^19 draws; the
    // others need fewer (the rejection counts about 13000).
    const std::vector<int> one_step = {0, 1, 3 * 65536 + 5, 1100000}, varying = {0, 1, 4097, 100003};
    const std::vector<int> rejection = {0, 1, 4097, 13333, 13334, 40000, 100003};
    const double nan = std::nan("");
    for (const auto &bounds : std::vector<std::tuple<double, double, double>>{{0, 5, 10},
                                                                              {0, 2, 10},
                                                                              {0, 9, 10},
                                                                              {0, 1, 10},
                                                                              {0, 0, 1},
                                                                              {-4, 3, 3},
                                                                              {2, 2, 2},
                                                                              {0, 5, 1},
                                                                              {0, nan, 1}}) {
        const double low = std::get<0>(bounds), mode = std::get<1>(bounds), high = std::get<2>(bounds);
        const std::string p = std::to_string(low) + ", " + std::to_string(mode) + ", " + std::to_string(high);
        t.push_back(family_case("pert " + p, "pert", {low, mode, high},
                                {0, 1, 255, 256, 257, 2049, 4097, 300000},
                                [=](lane_path path, double *o, int n, int th, uint64_t *s) {
                                    fill_pert_on(path, low, mode, high, o, n, th, s);
                                }));
        t.push_back(family_case("triangular " + p, "triangular", {low, mode, high}, one_step));
    }
    // The weights: ordinary, one of them infinite, and a total that
    // overflows (NaN draws that take no steps); zeros inside (equal
    // cumulative weights, which the fill's halving search must not pass),
    // a negative weight (a cumulative that falls), a NaN and all zeros (the
    // last value); the first k values and weights of a row.
    const std::vector<double> values = {1, 2.5, 7, -3};
    const std::vector<std::vector<double>> weights = {
        {0.2, 0.5, 0.3, 0},    {0.2, HUGE_VAL, 0.3, 0}, {1e308, 1e308, 0, 0}, {0.2, 0, 0, 0.8},
        {0.5, -0.2, 0.4, 0.3}, {0.3, nan, 0.2, 0.5},    {0, 0, 0, 0}};
    for (const auto &row : std::vector<std::pair<int, int>>{
             {0, 4}, {0, 1}, {0, 0}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}}) {
        const std::vector<double> &w = weights[static_cast<size_t>(row.first)];
        const auto k = static_cast<std::ptrdiff_t>(row.second);
        t.push_back(family_case("discrete of " + std::to_string(k) + ", weight 1 = " + std::to_string(w[1]),
                                "discrete",
                                sampling::detail::discrete_params({values.begin(), values.begin() + k},
                                                                  {w.begin(), w.begin() + k}),
                                one_step));
    }
    for (double p : {0.3, 0.0, 1.0, nan})
        t.push_back(family_case("bernoulli " + std::to_string(p), "bernoulli", {p}, one_step));
    for (double rate : {2.0, 0.0})
        t.push_back(family_case("exponential " + std::to_string(rate), "exponential", {rate}, one_step));
    // Weibull on vector lanes: shape 0.001 sends lanes to the scalar pow
    // (overflow, subnormal results), an infinite shape all of them (power 0).
    for (double shape : {1.5, 0.001, HUGE_VAL, -1.0})
        t.push_back(family_case("weibull " + std::to_string(shape), "weibull", {shape, 3}, one_step));
    for (double mean : {0.5, 9.9, 10.0, 10.5, 30.0, 1000.0, 1e15, -1.0})
        t.push_back(family_case("poisson " + std::to_string(mean), "poisson", {mean},
                                mean < 10 ? one_step : rejection));
    for (const auto &params : std::vector<std::pair<double, double>>{{20, 0.3},
                                                                     {30, 0.9},
                                                                     {1e6, 5e-6},
                                                                     {20, 0.5},
                                                                     {1000, 0.3},
                                                                     {1000, 0.8},
                                                                     {1e12, 0.5},
                                                                     {2.5, 0.5}}) {
        const double trials = params.first, p = params.second;
        const bool inversion = trials * std::min(p, 1 - p) < 10;
        t.push_back(family_case("binomial " + std::to_string(trials) + ", " + std::to_string(p), "binomial",
                                {trials, p}, inversion ? one_step : rejection));
    }
    // Student's t by blocks of positions (1024 to 32768, about 5 a draw):
    // dof below 1 and below 2 (the boost), 2 and near it (shape 1, thrown
    // candidates), moderate and large (rejections rare), +inf (the normal
    // fill), and outside the domain (NaN draws that take no steps); one
    // thread fills by blocks from 256 draws on.
    for (double dof : {3.0, 0.5, 0.01, 1.0, 1.5, 2.0, 2.1, 5.0, 30.0, 1e6, HUGE_VAL, 0.0, -1.0, nan})
        t.push_back(family_case("student t " + std::to_string(dof), "student_t", {dof},
                                dof == HUGE_VAL ? one_step : student_t_lengths,
                                [=](lane_path p, double *o, int n, int th, uint64_t *s) {
                                    fill_student_t_on(p, dof, o, n, th, s);
                                }));
    // The metalog: the unit uniform fill, then the quantile of each value in
    // place (64 values timed, then blocks of 1024 where helpers pay);
    // coefficients outside the domain give NaN draws that take no steps.
    for (const auto &m : std::vector<std::tuple<std::string, std::vector<double>, double, double>>{
             {"unbounded", {5, 2.05, 2.84}, -HUGE_VAL, HUGE_VAL},
             {"bounded", {0.2, 0.9, 0.1, -0.05, 0.02}, 0, 30},
             {"below", {1.6, 0.3, 0.2, 0.05}, 0, HUGE_VAL},
             {"of 1 term", {1}, -HUGE_VAL, HUGE_VAL}}) {
        const std::vector<double> a = std::get<1>(m);
        const double low = std::get<2>(m), high = std::get<3>(m);
        const int k = static_cast<int>(a.size());
        const bool longest = std::get<0>(m) == "unbounded";
        t.push_back({"metalog " + std::get<0>(m),
                     [=](uint64_t *s) { return sample_metalog(a.data(), k, low, high, s); },
                     [=](double *o, int n, int th, uint64_t *s) {
                         sample_fill_metalog(a.data(), k, low, high, o, n, th, s);
                     },
                     longest ? std::vector<int>{0, 1, 63, 64, 65, 1088, 1089, 3 * 65536 + 5, 1100000}
                             : std::vector<int>{0, 1, 64, 65, 1089, 100003}});
    }
    return t;
}

}  // namespace fill_cases

#endif
