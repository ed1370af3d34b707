// samplers.h - the samplers Python sees: one line each.
//
// A line names the Python method, the single draw and the fill of
// sampling.h, a one-line description and the parameters' names.  The
// parameters' types and the result's type come from the single draw's
// signature, so a sampler is written once here and bound the same way on
// sampling.State (scalar and size= through the fill) and on sampling.Inputs
// (one draw from every state).  A sampler without a fill gives `nullptr` as
// its fill: size= then draws one value after another on the calling thread,
// which is what the fill gives anyway.
//
// A sampler with one array parameter (discrete's weights) or a callable
// (mixture) does not fit a line and is bound by hand.
#ifndef SAMPLING_PYTHON_SAMPLERS_H
#define SAMPLING_PYTHON_SAMPLERS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "sampling/sampling.h"

namespace sampling::python {

// The parts of a single draw's type R(P..., uint64_t *): its result and its
// parameters, P_I being param_t<Draw, I>.
template <typename Draw>
struct draw_signature;
template <typename R, typename... A>
struct draw_signature<R(A...)> {
    using result = R;
    using args = std::tuple<A...>;
    static constexpr size_t params = sizeof...(A) - 1;  // the last is the state
    static_assert(std::is_same_v<std::tuple_element_t<params, args>, uint64_t *>,
                  "a single draw takes the state last");
};
template <typename Draw, size_t I>
using param_t = std::tuple_element_t<I, typename draw_signature<Draw>::args>;

// One sampler: Draw is the single draw's function type (parameters, then
// the state), Fill the fill's (or std::nullptr_t), N the parameters.
template <typename Draw, typename Fill, size_t N>
struct sampler_line {
    const char *name;
    Draw *draw;
    Fill fill;
    const char *doc;
    std::array<const char *, N> params;
};

template <typename Draw, typename Fill, typename... Names>
constexpr auto line(const char *name, Draw *draw, Fill fill, const char *doc, Names... params) {
    static_assert(sizeof...(Names) == draw_signature<Draw>::params, "one name a parameter");
    return sampler_line<Draw, Fill, sizeof...(Names)>{name, draw, fill, doc, {params...}};
}

// Calls visit(line) for every sampler, in the order the methods are listed.
template <typename Visit>
void for_each_sampler(Visit &&visit) {
    visit(line("unit_uniform", sample_unit_uniform, sample_fill_unit_uniform,
               "Uniform on (0, 1]: the next state times 2**-64.  1 step."));
    visit(line("uniform", sample_uniform, sample_fill_uniform,
               "u * (end - start) + start.  1 step.", "start", "end"));
    visit(line("unit_normal", sample_unit_normal, sample_fill_unit_normal,
               "Standard normal, Box-Muller (sine branch).  2 steps."));
    visit(line("normal", sample_normal, sample_fill_normal, "z * sigma + mean.  2 steps.", "mean", "sigma"));
    visit(line("lognormal", sample_lognormal, sample_fill_lognormal, "exp of normal(logmean, logsigma).  2 steps.",
               "logmean", "logsigma"));
    visit(line("normal_from_90_ci", sample_normal_from_90_ci, sample_fill_normal_from_90_ci,
               "Normal with 5th and 95th percentiles low and high.  2 steps.", "low", "high"));
    visit(line("to", sample_to, sample_fill_to, "Lognormal with 5th and 95th percentiles low and high.  2 steps.",
               "low", "high"));
    visit(line("gamma", sample_gamma, sample_fill_gamma,
               "Gamma(alpha, 1), Marsaglia-Tsang; NaN for alpha NaN or <= 0 (no steps).", "alpha"));
    visit(line("beta", sample_beta, sample_fill_beta, "Beta(a, b) as x / (x + y) of two gammas.", "a", "b"));
    visit(line("laplace", sample_laplace, sample_fill_laplace,
               "Rule of succession: beta(successes + 1, failures + 1).", "successes", "failures"));
    visit(line("pert", sample_pert, sample_fill_pert,
               "Beta-PERT: low + (high - low) * beta(1 + 4 (mode - low) / w, 1 + 4 (high - mode) / w).", "low",
               "mode", "high"));
    visit(line("triangular", sample_triangular, sample_fill_triangular,
               "Triangular on [low, high] with its mode, by the inverse distribution function.  1 step.", "low",
               "mode", "high"));
    visit(line("bernoulli", sample_bernoulli, sample_fill_bernoulli,
               "1.0 with probability p (u <= p), else 0.0.  1 step.", "p"));
    visit(line("exponential", sample_exponential, sample_fill_exponential, "-ln(u) / rate.  1 step.", "rate"));
    visit(line("weibull", sample_weibull, sample_fill_weibull, "scale * (-ln u)^(1 / shape).  1 step.", "shape",
               "scale"));
    visit(line("poisson", sample_poisson, sample_fill_poisson,
               "Poisson count as a float: inversion below a mean of 10, PTRS from 10 on.", "mean"));
    visit(line("binomial", sample_binomial, sample_fill_binomial,
               "Binomial count as a float: inversion below trials * min(p, 1 - p) = 10, BTRS above.", "trials",
               "p"));
    visit(line("student_t", sample_student_t, sample_fill_student_t, "Student's t with dof degrees of freedom.",
               "dof"));
    // sample_discrete takes arrays: bound by hand, as the mixture would be.
}

}  // namespace sampling::python

#endif
