// families.h - the distribution families, one line each: what the single
// draws, the generated fills, the Python samplers and the in-tree programs'
// registry are made from.
//
// Internal.  A line is
//
//     X(name, takes, fill, ns, description, parameters...)
//
//  - name: the family.  The single draw is sample_<name> (samplers.h), the
//    fill sample_fill_<name> (fills.h), and its formula core::<name>_draw in
//    draws/; a one_step family also has core::<name>_is_bad, _setup and _at.
//  - takes: `reals`, parameters that are all doubles, or `arrays`, the
//    values and weights arrays of n and their n (discrete); what passes
//    doubles only (Python's generated methods) skips `arrays`.
//  - fill: how sample_fill_<name> is made.  `one_step`: generated in
//    fills/fixed_steps.cpp, one unit uniform a draw, core::<name>_at(setup,
//    u) with the setup made once a fill, and 0 steps (NaN) when the
//    parameters are bad; `lanes`: by hand in fixed_steps.cpp on the vector
//    lanes of lanes/; `own`: by hand in fills/ (the gamma family, the
//    counts, Student's t, discrete).
//  - ns: what one draw costs on one thread (ns, bench/fill_scaling on the
//    development machine; the lanes' on AVX-512), which decides whether the
//    block fills of fixed_steps.cpp take helpers; 0 for the fills that weigh
//    their work themselves.
//  - description: one line, Python's docstring.
//  - parameters: their names in the order the draw takes them (Python's
//    parameter names too).
//
// Each consumer defines X to pick the columns it needs; the SAMPLING_FAMILY_
// macros below spell a line's parameters as a declaration, as names or as
// strings.  The lines' order is Python's (sampling.SAMPLERS).
#ifndef SAMPLING_DRAWS_FAMILIES_H
#define SAMPLING_DRAWS_FAMILIES_H

// clang-format off
#define SAMPLING_FAMILIES(X)                                                                                \
    X(unit_uniform, reals, lanes, 1.0, "Uniform on (0, 1]: the next state times 2**-64.  1 step.")          \
    X(uniform, reals, lanes, 1.0, "u * (end - start) + start.  1 step.", start, end)                        \
    X(unit_normal, reals, lanes, 8.0, "Standard normal, Box-Muller (sine branch).  2 steps.")               \
    X(normal, reals, lanes, 8.0, "z * sigma + mean.  2 steps.", mean, sigma)                                \
    X(lognormal, reals, lanes, 10.0, "exp of normal(logmean, logsigma).  2 steps.", logmean, logsigma)      \
    X(normal_from_90_ci, reals, lanes, 8.0,                                                                 \
      "Normal with 5th and 95th percentiles low and high.  2 steps.", low, high)                            \
    X(to, reals, lanes, 10.0, "Lognormal with 5th and 95th percentiles low and high.  2 steps.", low, high) \
    X(gamma, reals, own, 0.0,                                                                               \
      "Gamma(alpha, 1), Marsaglia-Tsang; NaN for alpha NaN or <= 0 (no steps).", alpha)                     \
    X(beta, reals, own, 0.0, "Beta(a, b) as x / (x + y) of two gammas.", a, b)                              \
    X(laplace, reals, own, 0.0,                                                                             \
      "Rule of succession: beta(successes + 1, failures + 1).", successes, failures)                        \
    X(pert, reals, own, 0.0,                                                                                \
      "Beta-PERT: low + (high - low) * beta(1 + 4 (mode - low) / w, 1 + 4 (high - mode) / w).",             \
      low, mode, high)                                                                                      \
    X(triangular, reals, one_step, 6.0,                                                                     \
      "Triangular on [low, high] with its mode, by the inverse distribution function.  1 step.",            \
      low, mode, high)                                                                                      \
    X(discrete, arrays, own, 10.0,                                                                          \
      "values[i] with probability weights[i] / sum(weights), by the mixture's cumulative rule.  1 step.",   \
      values, weights, n)                                                                                   \
    X(bernoulli, reals, one_step, 3.0, "1.0 with probability p (u <= p), else 0.0.  1 step.", p)            \
    X(exponential, reals, lanes, 4.0, "-ln(u) / rate.  1 step.", rate)                                      \
    X(weibull, reals, lanes, 15.0, "scale * (-ln u)^(1 / shape).  1 step.", shape, scale)                   \
    X(poisson, reals, own, 0.0,                                                                             \
      "Poisson count as a float: inversion below a mean of 10, PTRS from 10 on.", mean)                     \
    X(binomial, reals, own, 0.0,                                                                            \
      "Binomial count as a float: inversion below trials * min(p, 1 - p) = 10, BTRS above.", trials, p)     \
    X(student_t, reals, own, 0.0, "Student's t with dof degrees of freedom.", dof)
// clang-format on

// Token pasting after the arguments are expanded.
#define SAMPLING_FAMILY_CAT(a, b) SAMPLING_FAMILY_CAT_(a, b)
#define SAMPLING_FAMILY_CAT_(a, b) a##b

// How many parameters a line has (up to 4).
#define SAMPLING_FAMILY_COUNT(...) SAMPLING_FAMILY_COUNT_(__VA_ARGS__ __VA_OPT__(, ) 4, 3, 2, 1, 0)
#define SAMPLING_FAMILY_COUNT_(p1, p2, p3, p4, count, ...) count

// F(p) for each parameter p, one after another.
#define SAMPLING_FAMILY_EACH(F, ...)                                              \
    SAMPLING_FAMILY_CAT(SAMPLING_FAMILY_EACH_, SAMPLING_FAMILY_COUNT(__VA_ARGS__)) \
    (F __VA_OPT__(, ) __VA_ARGS__)
#define SAMPLING_FAMILY_EACH_0(F)
#define SAMPLING_FAMILY_EACH_1(F, p1) F(p1)
#define SAMPLING_FAMILY_EACH_2(F, p1, p2) F(p1) F(p2)
#define SAMPLING_FAMILY_EACH_3(F, p1, p2, p3) F(p1) F(p2) F(p3)
#define SAMPLING_FAMILY_EACH_4(F, p1, p2, p3, p4) F(p1) F(p2) F(p3) F(p4)

// The parameters as a declaration, each followed by a comma (so that the
// state or the fill's array comes next): `double start, double end,`, or
// for `arrays` `const double *values, const double *weights, int n,`.
#define SAMPLING_FAMILY_DECLARE(takes, ...) SAMPLING_FAMILY_DECLARE_##takes(__VA_ARGS__)
#define SAMPLING_FAMILY_DECLARE_reals(...) SAMPLING_FAMILY_EACH(SAMPLING_FAMILY_DOUBLE, __VA_ARGS__)
#define SAMPLING_FAMILY_DECLARE_arrays(values, weights, n) const double *values, const double *weights, int n,
#define SAMPLING_FAMILY_DOUBLE(p) double p,

// The parameters as a parameter list of their own: `double start, double
// end`, `void` for none, or for `arrays` `const double *values, const
// double *weights, int n` (the distributions' constructors).
#define SAMPLING_FAMILY_PARAMETERS(takes, ...) SAMPLING_FAMILY_PARAMETERS_##takes(__VA_ARGS__)
#define SAMPLING_FAMILY_PARAMETERS_reals(...) \
    SAMPLING_FAMILY_CAT(SAMPLING_FAMILY_PARAMETERS_, SAMPLING_FAMILY_COUNT(__VA_ARGS__))(__VA_ARGS__)
#define SAMPLING_FAMILY_PARAMETERS_arrays(values, weights, n) const double *values, const double *weights, int n
#define SAMPLING_FAMILY_PARAMETERS_0() void
#define SAMPLING_FAMILY_PARAMETERS_1(p1) double p1
#define SAMPLING_FAMILY_PARAMETERS_2(p1, p2) double p1, double p2
#define SAMPLING_FAMILY_PARAMETERS_3(p1, p2, p3) double p1, double p2, double p3
#define SAMPLING_FAMILY_PARAMETERS_4(p1, p2, p3, p4) double p1, double p2, double p3, double p4

// The parameters' names as string literals, each after a comma:
// `, "start", "end"`.
#define SAMPLING_FAMILY_STRINGS(...) SAMPLING_FAMILY_EACH(SAMPLING_FAMILY_STRING, __VA_ARGS__)
#define SAMPLING_FAMILY_STRING(p) , #p

#endif
