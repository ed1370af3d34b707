// fill_cases.h - the table of fills and their single draws: every sampler,
// with parameters that reach each path of its fill, and the lengths where
// its fill's blocks begin and end.  Shared by the fill tests and by
// fills_agree, which runs the table over many seeds.
#ifndef SAMPLING_TESTS_FILL_CASES_H
#define SAMPLING_TESTS_FILL_CASES_H

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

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

// The gamma family judges candidates in blocks of 256 to 2048 (a ratio takes
// two candidates a draw), and one thread fills by blocks from 256 draws on.
inline const std::vector<int> gamma_lengths = {0,    1,    255,  256,  257,    1023,  1024,
                                               1025, 2047, 2048, 2049, 4095,   4096,  4097,
                                               100003, 1000000};

inline std::vector<Sampler> samplers() {
    using sampling::detail::fill_beta_on;
    using sampling::detail::fill_gamma_on;
    using sampling::detail::fill_laplace_on;
    using sampling::detail::fill_pert_on;
    const std::vector<int> fixed = {0, 1, 2, 65535, 65536, 65537, 3 * 65536 + 5, 2000000};
    std::vector<Sampler> t = {
        {"unit uniform", sample_unit_uniform, sample_fill_unit_uniform, fixed},
        {"uniform", [](uint64_t *s) { return sample_uniform(-2, 5, s); },
         [](double *o, int n, int th, uint64_t *s) { sample_fill_uniform(-2, 5, o, n, th, s); }, fixed},
        {"unit normal", sample_unit_normal, sample_fill_unit_normal, fixed},
        {"normal", [](uint64_t *s) { return sample_normal(3, 0.5, s); },
         [](double *o, int n, int th, uint64_t *s) { sample_fill_normal(3, 0.5, o, n, th, s); }, fixed},
        {"lognormal", [](uint64_t *s) { return sample_lognormal(1, 2, s); },
         [](double *o, int n, int th, uint64_t *s) { sample_fill_lognormal(1, 2, o, n, th, s); }, fixed},
        {"90% interval", [](uint64_t *s) { return sample_normal_from_90_ci(-1, 4, s); },
         [](double *o, int n, int th, uint64_t *s) { sample_fill_normal_from_90_ci(-1, 4, o, n, th, s); },
         fixed},
        {"to", [](uint64_t *s) { return sample_to(10, 10000, s); },
         [](double *o, int n, int th, uint64_t *s) { sample_fill_to(10, 10000, o, n, th, s); }, fixed},
    };
    // Shapes around 1 throw candidates away (v <= 0) often; 10.5 and above
    // never do; below 1 the boost draws one more step.
    for (double alpha : {1.0, 1.02, 1.5, 3.0, 10.0, 10.5, 0.5, 1e6}) {
        t.push_back({"gamma " + std::to_string(alpha), [=](uint64_t *s) { return sample_gamma(alpha, s); },
                     [=](double *o, int n, int th, uint64_t *s) { sample_fill_gamma(alpha, o, n, th, s); },
                     gamma_lengths,
                     [=](lane_path p, double *o, int n, int th, uint64_t *s) { fill_gamma_on(p, alpha, o, n, th, s); }});
    }
    // A ratio's first gamma waits for its second: shapes in both orders, one
    // of them near 1 (many thrown candidates between the two), both far.
    for (auto shapes : std::vector<std::pair<double, double>>{
             {2, 3}, {1.5, 40}, {12, 800}, {0.5, 30}, {5e5, 3}, {10, 1.4}, {1.4, 10}, {4.6, 1.4}, {2, 2},
             {1.4, 1.4}, {1, 1}}) {
        const double a = shapes.first, b = shapes.second;
        t.push_back({"beta " + std::to_string(a) + ", " + std::to_string(b),
                     [=](uint64_t *s) { return sample_beta(a, b, s); },
                     [=](double *o, int n, int th, uint64_t *s) { sample_fill_beta(a, b, o, n, th, s); },
                     gamma_lengths,
                     [=](lane_path p, double *o, int n, int th, uint64_t *s) { fill_beta_on(p, a, b, o, n, th, s); }});
    }
    // The rule of succession: beta(successes + 1, failures + 1).  Few
    // successes or failures put a shape near 1.
    for (auto counts : std::vector<std::pair<double, double>>{
             {2, 3}, {1.5, 40}, {1, 0.5}, {0, 3}, {0, 0}, {12, 800}, {0.5, 30}, {5e5, 3}}) {
        const double a = counts.first, b = counts.second;
        t.push_back({"laplace " + std::to_string(a) + ", " + std::to_string(b),
                     [=](uint64_t *s) { return sample_laplace(a, b, s); },
                     [=](double *o, int n, int th, uint64_t *s) { sample_fill_laplace(a, b, o, n, th, s); },
                     {0, 1, 255, 256, 257, 2049, 4097, 300000},
                     [=](lane_path p, double *o, int n, int th, uint64_t *s) { fill_laplace_on(p, a, b, o, n, th, s); }});
    }
    // The elicited distributions: the one-step fills, PERT on the beta fill
    // (modes near either bound and in the middle run by blocks, one at a
    // bound on the calling thread), the counts on both sides of their
    // switches, Student's t, and parameters outside the domains (NaN draws
    // that take no steps).  One-step fills go parallel from 2^19 draws; the
    // others need fewer.
    const std::vector<int> one_step = {0, 1, 3 * 65536 + 5, 1100000}, varying = {0, 1, 4097, 100003};
    const double nan = std::nan("");
    for (const auto &bounds : std::vector<std::tuple<double, double, double>>{
             {0, 5, 10}, {0, 2, 10}, {0, 9, 10}, {0, 1, 10}, {0, 0, 1}, {-4, 3, 3}, {2, 2, 2}, {0, 5, 1},
             {0, nan, 1}}) {
        const double low = std::get<0>(bounds), mode = std::get<1>(bounds), high = std::get<2>(bounds);
        const std::string p = std::to_string(low) + ", " + std::to_string(mode) + ", " + std::to_string(high);
        t.push_back(
            {"pert " + p,
             [=](uint64_t *s) { return sample_pert(low, mode, high, s); },
             [=](double *o, int n, int th, uint64_t *s) { sample_fill_pert(low, mode, high, o, n, th, s); },
             {0, 1, 255, 256, 257, 2049, 4097, 300000},
             [=](lane_path path, double *o, int n, int th, uint64_t *s) {
                 fill_pert_on(path, low, mode, high, o, n, th, s);
             }});
        t.push_back({"triangular " + p, [=](uint64_t *s) { return sample_triangular(low, mode, high, s); },
                     [=](double *o, int n, int th, uint64_t *s) {
                         sample_fill_triangular(low, mode, high, o, n, th, s);
                     },
                     one_step});
    }
    // The weights: ordinary, one of them infinite, and a total that
    // overflows (NaN draws that take no steps).
    static const double values[] = {1, 2.5, 7, -3};
    static const double weights[][4] = {{0.2, 0.5, 0.3, 0}, {0.2, HUGE_VAL, 0.3, 0}, {1e308, 1e308, 0, 0}};
    for (const auto &row : std::vector<std::pair<const double *, int>>{
             {weights[0], 4}, {weights[0], 1}, {weights[0], 0}, {weights[1], 4}, {weights[2], 4}}) {
        const double *w = row.first;
        const int k = row.second;
        t.push_back({"discrete of " + std::to_string(k) + ", weight 1 = " + std::to_string(w[1]),
                     [=](uint64_t *s) { return sample_discrete(values, w, k, s); },
                     [=](double *o, int n, int th, uint64_t *s) { sample_fill_discrete(values, w, k, o, n, th, s); },
                     one_step});
    }
    for (double p : {0.3, 0.0, 1.0, nan}) {
        t.push_back({"bernoulli " + std::to_string(p), [=](uint64_t *s) { return sample_bernoulli(p, s); },
                     [=](double *o, int n, int th, uint64_t *s) { sample_fill_bernoulli(p, o, n, th, s); },
                     one_step});
    }
    for (double rate : {2.0, 0.0}) {
        t.push_back(
            {"exponential " + std::to_string(rate), [=](uint64_t *s) { return sample_exponential(rate, s); },
             [=](double *o, int n, int th, uint64_t *s) { sample_fill_exponential(rate, o, n, th, s); },
             one_step});
    }
    for (double shape : {1.5, -1.0}) {
        t.push_back(
            {"weibull " + std::to_string(shape), [=](uint64_t *s) { return sample_weibull(shape, 3, s); },
             [=](double *o, int n, int th, uint64_t *s) { sample_fill_weibull(shape, 3, o, n, th, s); },
             one_step});
    }
    for (double mean : {0.5, 9.9, 10.0, 1000.0, 1e15, -1.0}) {
        t.push_back({"poisson " + std::to_string(mean), [=](uint64_t *s) { return sample_poisson(mean, s); },
                     [=](double *o, int n, int th, uint64_t *s) { sample_fill_poisson(mean, o, n, th, s); },
                     mean < 10 ? one_step : varying});
    }
    for (const auto &params : std::vector<std::pair<double, double>>{
             {20, 0.3}, {30, 0.9}, {1e6, 5e-6}, {1000, 0.3}, {1000, 0.8}, {1e12, 0.5}, {2.5, 0.5}}) {
        const double trials = params.first, p = params.second;
        const bool inversion = trials * std::min(p, 1 - p) < 10;
        t.push_back(
            {"binomial " + std::to_string(trials) + ", " + std::to_string(p),
             [=](uint64_t *s) { return sample_binomial(trials, p, s); },
             [=](double *o, int n, int th, uint64_t *s) { sample_fill_binomial(trials, p, o, n, th, s); },
             inversion ? one_step : varying});
    }
    for (double dof : {3.0, 0.5, HUGE_VAL, 0.0}) {
        t.push_back({"student t " + std::to_string(dof),
                     [=](uint64_t *s) { return sample_student_t(dof, s); },
                     [=](double *o, int n, int th, uint64_t *s) { sample_fill_student_t(dof, o, n, th, s); },
                     dof == HUGE_VAL ? one_step : varying});
    }
    return t;
}

}  // namespace fill_cases

#endif
