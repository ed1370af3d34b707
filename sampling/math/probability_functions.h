// probability_functions.h - the special functions the distributions are evaluated with:
// the normal distribution through an own erfc, the log-gamma, and the
// regularized incomplete gamma and beta functions with their inverses.
//
// Internal.  Built, like math.h's functions, from IEEE-754 basic operations
// and the library's own log, exp, sin and pow (never the system's libm), so
// every result is the same bits on every IEEE-754 machine.  Iterations run
// by fixed rules: a fixed most count of steps, stopping tests on the
// values alone.  Domain: as each function says; outside it NaN.
//
// Accuracy goals: 1e-13 relative wherever the true value is at least
// 1e-300 (the complements are computed directly, never as 1 - P), and the
// inverses 1e-12 relative.
#ifndef SAMPLING_MATH_PROBABILITY_FUNCTIONS_H
#define SAMPLING_MATH_PROBABILITY_FUNCTIONS_H

namespace sampling::math {

// ---- Elementary helpers (normal_functions.cpp) ------------------------------
double log1p(double x);  // log(1 + x), accurate for small x
double expm1(double x);  // exp(x) - 1, accurate for small x

// ---- The normal distribution (normal_functions.cpp) -------------------------
double erfc(double x);        // 1 - erf(x)
double normal_cdf(double x);  // P(Z <= x), accurate for x far below 0
double normal_sf(double x);   // P(Z > x) = normal_cdf(-x)
double normal_pdf(double x);  // exp(-x^2 / 2) / sqrt(2 pi), exp of the exact square
// (P(Z > y) - t) / phi(y) for 0 <= y <= 40 and t in (0, 1/2], the difference
// taken before rounding and free of underflow: the Newton step toward the
// quantile P(Z > y) = t.  NaN outside.
double normal_quantile_step(double y, double t);
// The plain forms, for the copula's normal scores (where a few ulps change
// nothing): the same methods in doubles alone, within 4 ulps
// (normal_quantile_plain, normal_quantile.cpp: Wichura's approximation
// without the Newton step) and 1.3e-15 relative for |x| <= 5, growing with
// the rounding of x^2 / 2 in the density's exponent to 6e-14 at x = -37
// (normal_cdf_plain); the same edges as sampling_normal_quantile and
// normal_cdf.
double normal_quantile_plain(double p);
double normal_cdf_plain(double x);

// ---- The gamma functions (gamma_functions.cpp) ------------------------------
// log |Gamma(x)| for x > 0 (+inf at 0; NaN below).
double lgamma(double x);
// The regularized incomplete gammas for a > 0, x >= 0: P(a, x) and
// Q(a, x) = 1 - P(a, x), each computed directly.
double gamma_p(double a, double x);
double gamma_q(double a, double x);
// x >= 0 with P(a, x) = p (gamma_p_inv) or Q(a, x) = q (gamma_q_inv),
// p, q in [0, 1]: 0 and +inf at the ends.
double gamma_p_inv(double a, double p);
double gamma_q_inv(double a, double q);
// The gamma(a, 1) density x^(a-1) e^-x / Gamma(a), x >= 0.
double gamma_density(double a, double x);
// The Poisson mass P(N = k) for a mean m >= 0 and an integer k >= 0.
double poisson_mass(double k, double m);

// ---- The beta functions (beta_functions.cpp) --------------------------------
// log B(a, b) for a, b > 0.
double lbeta(double a, double b);
// The regularized incomplete beta I_x(a, b) for a, b > 0, x in [0, 1], and
// its complement 1 - I_x(a, b) = I_(1-x)(b, a), computed directly.
double beta_inc(double a, double b, double x);
double beta_inc_c(double a, double b, double x);
// x in [0, 1] with I_x(a, b) = p, p in [0, 1].  Also writes 1 - x to
// *one_minus_x when it is not null, computed without the cancellation of
// 1 - x (what a Student's t quantile needs near the median).
double beta_inc_inv(double a, double b, double p, double *one_minus_x);
// x in [0, 1] with 1 - I_x(a, b) = q.
double beta_inc_c_inv(double a, double b, double q, double *one_minus_x);
// The beta(a, b) density x^(a-1) (1-x)^(b-1) / B(a, b) on [0, 1].
double beta_density(double a, double b, double x);
// The binomial mass P(K = k) for n trials (an integer >= 0, up to 2^53),
// p in [0, 1] and an integer k in [0, n].
double binomial_mass(double k, double n, double p);
// Student's t with dof > 0 (+inf: the normal): P(T <= t), P(T > t), the
// density and the quantile (p in [0, 1]; -inf and +inf at the ends).
double student_t_cdf(double dof, double t);
double student_t_sf(double dof, double t);
double student_t_pdf(double dof, double t);
double student_t_quantile(double dof, double p);

}  // namespace sampling::math

#endif
