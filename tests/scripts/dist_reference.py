#!/usr/bin/python3
"""Writes tests/data/dist_reference.txt: the distribution function, survival
function, density (mass) and quantile of every family of distributions.h at
points across the body and both tails, computed with mpmath (Debian's
python3-mpmath) at 50 digits and checked at 70.

    /usr/bin/python3 tests/scripts/dist_reference.py [--out PATH] [--jobs N]

The table is committed; tests/unit/dist/test_reference.cpp reads it and no
build regenerates it.  A row is

    family params... op x value [allowance]

with op one of cdf, sf, pdf, quantile (x is then the probability), every
number a double written so that it reads back exactly (the parameters and
x as the library is given them, the value the double nearest the exact
result), and "inf"/"-inf" for infinities.  The discrete family's
parameters are its count k, then its k values and k weights.

An allowance is a relative error the test adds to its goal for that row:
the error that the library's formula commits before any special function
is reached, by rounding its argument to a double - the standard score
(x - mean) / sigma, or (log x - mean) / sigma with the correctly rounded
log, of the normal family, and the unit exponential (x / scale)^shape or
x rate of Weibull and the exponential - carried through the function (its
rounding error times the derivative of the log of the result).  It is
computed here in doubles as continuous.cpp computes it, and written where
it reaches ALLOWANCE_SHOWN.  Far in the tails it exceeds 1e-13 (a standard
score of -37 rounded by 5.8e-15 moves the cdf by 2.1e-13), which no special
function can make up for.

Each family's parameters are mirrored exactly as its draw forms them
(sampling/draws/): the doubles the library computes from the constructor's
arguments (the 90% interval's mean and sigma, the logs of `to`'s bounds,
PERT's shapes, the rule of succession's shapes) are formed here with the
same double operations and handed to mpmath as they are, so the reference
is the exact distribution the library's draws follow.
"""
import argparse
import math
import multiprocessing
import os
import sys

import mpmath
from mpmath import mp, mpf
from mpmath import libmp

DIGITS = 50        # the reference's working precision
CHECK_DIGITS = 70  # each value again at this precision; they must agree
AGREE = mpf(10) ** -30
SEARCH_DIGITS = 20  # for finding the points themselves
ALLOWANCE_SHOWN = 1e-14  # smaller allowances are left out of the table

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "dist_reference.txt")

INF = math.inf

# Points x whose cdf (LOWER) or sf (UPPER) is near each of these, where the
# support reaches them, and the probabilities of the quantile rows.
LOWER = [1e-300, 1e-200, 1e-100, 1e-30, 1e-10, 1e-3, 0.1, 0.3, 0.5]
UPPER = [0.3, 0.1, 1e-3, 1e-10, 1e-30, 1e-100, 1e-200, 1e-300]
PROBABILITIES = [1e-300, 1e-100, 1e-30, 1e-10, 1e-3, 0.1, 0.5, 0.9, 0.999, 1 - 1e-10, 1 - 2.0**-53]


def to_double(v):
    """The double nearest the real v (mpf's own conversion follows the context's rounding)."""
    return libmp.to_float(mpf(v)._mpf_, rnd="n")


def number(x):
    """A double as the table writes it: repr reads back to the same double."""
    return repr(float(x))


def log_ratio(a, b):
    """log(a) - log(b) for positive reals, 0 for a = b."""
    return mpmath.log(a) - mpmath.log(b)


# ---- The regularized incomplete beta ---------------------------------------------
def beta_cf(a, b, x):
    """The continued fraction of I_x(a, b) (modified Lentz), for x < (a + 1) / (a + b + 2)."""
    tiny = mpf(10) ** (-mp.dps * 4)
    eps = mpf(2) ** (4 - mp.prec)
    c, d = mpf(1), 1 - (a + b) * x / (a + 1)
    d = 1 / (d if abs(d) > tiny else tiny)
    h = d
    for m in range(1, 10**7):
        for aa in (m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m)),
                   -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1))):
            d = 1 + aa * d
            d = 1 / (d if abs(d) > tiny else tiny)
            c = 1 + aa / c
            if abs(c) < tiny:
                c = tiny
            step = c * d
            h *= step
        if abs(step - 1) < eps:
            return h
    raise ArithmeticError(f"beta continued fraction: no convergence at {a}, {b}, {x}")


def lbeta(a, b):
    return mpmath.loggamma(a) + mpmath.loggamma(b) - mpmath.loggamma(a + b)


def beta_inc(a, b, x, y):
    """(I_x(a, b), 1 - I_x(a, b)) with y = 1 - x given exactly; each computed directly where small."""
    if x <= 0:
        return mpf(0), mpf(1)
    if y <= 0:
        return mpf(1), mpf(0)
    a, b = mpf(a), mpf(b)
    front = mpmath.exp(a * mpmath.log(x) + b * mpmath.log(y) - lbeta(a, b))
    if x < (a + 1) / (a + b + 2):
        p = front * beta_cf(a, b, x) / a
        return p, 1 - p
    q = front * beta_cf(b, a, y) / b
    return 1 - q, q


def beta_density(a, b, x, y):
    if x <= 0 or y <= 0:
        edge = a if x <= 0 else b
        return mpf(0) if edge > 1 else mpf(1) / mpmath.beta(a, b) if edge == 1 else mpf(INF)
    return mpmath.exp((a - 1) * mpmath.log(x) + (b - 1) * mpmath.log(y) - lbeta(a, b))


# ---- The regularized incomplete gamma ----------------------------------------------
# mpmath's gammainc gives up (NoConvergence) near a = x = 1e7: the series and
# the continued fraction below do not.
def gamma_inc(a, x):
    """(P(a, x), Q(a, x)), the smaller of the two computed directly."""
    if x <= 0:
        return mpf(0), mpf(1)
    a = mpf(a)
    eps = mpf(2) ** (4 - mp.prec)
    if x < a + 1:  # P by its series
        term = total = mpf(1)
        for n in range(1, 10**8):
            term *= x / (a + n)
            total += term
            if term < eps * total:
                break
        p = total * mpmath.exp(a * mpmath.log(x) - x - mpmath.loggamma(a + 1))
        return p, 1 - p
    tiny = mpf(10) ** (-mp.dps * 4)  # Q by its continued fraction (modified Lentz)
    b = x + 1 - a
    c, d = 1 / tiny, 1 / b
    h = d
    for i in range(1, 10**8):
        an = -i * (i - a)
        b += 2
        d = an * d + b
        d = 1 / (d if abs(d) > tiny else tiny)
        c = b + an / c
        if abs(c) < tiny:
            c = tiny
        h *= d * c
        if abs(d * c - 1) < eps:
            break
    q = h * mpmath.exp(a * mpmath.log(x) - x - mpmath.loggamma(a))
    return 1 - q, q


# ---- Families -----------------------------------------------------------------------
# A continuous model has lower and upper (its support, as doubles), a map
# from an unbounded u onto the support (for the root searches), cdf, sf and
# pdf of an mpf x, and quantile(p) of an mpf p (None: by inversion).

class Continuous:
    quantile = None

    def x_of(self, u):
        lo, hi = self.lower, self.upper
        if lo == -INF and hi == INF:
            return mpmath.sinh(u)
        if hi == INF:
            return lo + mpmath.exp(u)
        width = mpf(hi) - mpf(lo)
        return lo + width / (1 + mpmath.exp(-u)) if u < 0 else hi - width / (1 + mpmath.exp(u))

    def u_range(self):
        if self.upper == INF and self.lower == -INF:
            return -710.5, 710.5
        if self.upper == INF:
            return -745.2, 709.8
        return -745.2, 745.2


class Uniform(Continuous):
    def __init__(self, start, end):
        self.lower, self.upper = start, end

    def cdf(self, x):
        return (x - self.lower) / (mpf(self.upper) - self.lower)

    def sf(self, x):
        return (self.upper - x) / (mpf(self.upper) - self.lower)

    def pdf(self, x):
        return 1 / (mpf(self.upper) - self.lower)

    def quantile(self, p):
        return self.lower + p * (mpf(self.upper) - self.lower)


def unit_normal_cdf(z):
    """P(Z <= z); 0 and 1 past 1e10, where mpmath's erfc overflows (the true values are below 1e-10^19)."""
    return mpmath.ncdf(z) if abs(z) < 1e10 else mpf(0) if z < 0 else mpf(1)


class Normal(Continuous):
    """normal(mean, sigma) of x, or of log x (lognormal, to)."""

    def __init__(self, mean, sigma, of_log=False, unit=False):
        self.mean, self.sigma, self.of_log = mean, sigma, of_log
        if unit:  # the unit normal by inversion, for the others' quantiles
            self.quantile = None
        self.lower, self.upper = (0.0 if of_log else -INF), INF

    def x_of(self, u):
        return mpmath.exp(u) if self.of_log else Continuous.x_of(self, u)

    def score(self, x):
        return ((mpmath.log(x) if self.of_log else x) - self.mean) / self.sigma

    def cdf(self, x):
        return unit_normal_cdf(self.score(x))

    def sf(self, x):
        return unit_normal_cdf(-self.score(x))

    def pdf(self, x):
        density = mpmath.npdf(self.score(x)) / self.sigma
        return density / x if self.of_log else density

    def quantile(self, p):
        y = self.mean + self.sigma * unit_normal_quantile(p)
        return mpmath.exp(y) if self.of_log else y

    def allowance(self, op, x):
        """The error of the standard score in doubles (the correctly rounded log of x for the
        lognormals) through the op: d log cdf / dz = pdf / cdf, d log sf / dz = -pdf / sf,
        d log pdf / dz = -z."""
        t = to_double(mpmath.log(x)) if self.of_log else x
        z = self.score(x)
        error = mpf((t - self.mean) / self.sigma) - z
        density = mpmath.npdf(z)
        slope = {"cdf": density / unit_normal_cdf(z), "sf": density / unit_normal_cdf(-z), "pdf": z}[op]
        return abs(error * slope)


def unit_normal_quantile(p):
    """z with P(Z <= z) = p, 0 at 1/2."""
    return mpf(0) if p == mpf(1) / 2 else quantile(Normal(0.0, 1.0, unit=True), p)


class Gamma(Continuous):
    lower, upper = 0.0, INF

    def __init__(self, alpha):
        self.a = alpha

    def cdf(self, x):
        return gamma_inc(self.a, x)[0]

    def sf(self, x):
        return gamma_inc(self.a, x)[1]

    def pdf(self, x):
        return mpmath.exp((self.a - 1) * mpmath.log(x) - x - mpmath.loggamma(self.a))


class Beta(Continuous):
    """beta(a, b) on [low, low + width] (beta, laplace, PERT)."""

    def __init__(self, a, b, low=0.0, high=1.0):
        self.a, self.b, self.lower, self.upper = a, b, low, high

    def unit(self, x):
        width = mpf(self.upper) - self.lower
        return (x - self.lower) / width, (self.upper - x) / width

    def cdf(self, x):
        return beta_inc(self.a, self.b, *self.unit(x))[0]

    def sf(self, x):
        return beta_inc(self.a, self.b, *self.unit(x))[1]

    def pdf(self, x):
        return beta_density(mpf(self.a), mpf(self.b), *self.unit(x)) / (mpf(self.upper) - self.lower)


class UnitBeta(Beta):
    """beta(1, 1): the unit uniform, by its closed forms."""

    def __init__(self):
        Beta.__init__(self, 1.0, 1.0)

    def cdf(self, x):
        return x

    def sf(self, x):
        return 1 - x

    def pdf(self, x):
        return mpf(1)

    def quantile(self, p):
        return p


class Triangular(Continuous):
    def __init__(self, low, mode, high):
        self.lower, self.mode, self.upper = low, mode, high

    def left(self, x):  # the cdf below the mode; 0 at low
        if x <= self.lower:
            return mpf(0)
        return (x - self.lower) ** 2 / ((mpf(self.upper) - self.lower) * (mpf(self.mode) - self.lower))

    def right(self, x):  # the sf above the mode; 0 at high
        if x >= self.upper:
            return mpf(0)
        return (self.upper - x) ** 2 / ((mpf(self.upper) - self.lower) * (mpf(self.upper) - self.mode))

    def cdf(self, x):
        return self.left(x) if x < self.mode else 1 - self.right(x)

    def sf(self, x):
        return 1 - self.left(x) if x < self.mode else self.right(x)

    def pdf(self, x):
        width = mpf(self.upper) - self.lower
        if x < self.mode:
            return 2 * (x - self.lower) / (width * (mpf(self.mode) - self.lower))
        if x > self.mode:
            return 2 * (self.upper - x) / (width * (mpf(self.upper) - self.mode))
        return 2 / width

    def quantile(self, p):
        width = mpf(self.upper) - self.lower
        share = (mpf(self.mode) - self.lower) / width
        if p < share:
            return self.lower + mpmath.sqrt(p * width * (mpf(self.mode) - self.lower))
        return self.upper - mpmath.sqrt((1 - p) * width * (mpf(self.upper) - self.mode))


class Weibull(Continuous):
    """Weibull(shape, scale); the exponential is Weibull(1, 1 / rate)."""
    lower, upper = 0.0, INF

    def __init__(self, shape, scale):
        self.k, self.s = mpf(shape), scale

    def e(self, x):
        return (x / self.s) ** self.k

    def cdf(self, x):
        return -mpmath.expm1(-self.e(x))

    def sf(self, x):
        return mpmath.exp(-self.e(x))

    def pdf(self, x):
        return self.k / self.s * (x / self.s) ** (self.k - 1) * mpmath.exp(-self.e(x))

    def quantile(self, p):
        return self.s * (-mpmath.log1p(-p)) ** (1 / self.k)

    def e_in_doubles(self, x):
        """The unit exponential as continuous.cpp computes it: x / scale, then its correctly rounded
        power; and the relative error of x / scale."""
        y = x / self.s
        return to_double(mpf(y) ** self.k), (mpf(y) - mpf(x) / self.s) / (mpf(x) / self.s)

    def allowance(self, op, x):
        """The error of the unit exponential e in doubles through the op: d log sf / de = -1,
        d log cdf / de = exp(-e) / (1 - exp(-e)); the density also takes y^(k - 1) of the rounded y."""
        e = self.e(x)
        rounded, y_error = self.e_in_doubles(x)
        error = mpf(rounded) - e
        slope = {"cdf": mpmath.exp(-e) / -mpmath.expm1(-e), "sf": mpf(1), "pdf": mpf(1)}[op]
        power = abs((self.k - 1) * y_error) if op == "pdf" else 0
        return abs(error * slope) + power


class Exponential(Weibull):
    def __init__(self, rate):
        self.rate = rate
        Weibull.__init__(self, 1.0, None)

    def e(self, x):
        return x * self.rate

    def e_in_doubles(self, x):
        return x * self.rate, 0

    def pdf(self, x):
        return self.rate * mpmath.exp(-self.e(x))

    def quantile(self, p):
        return -mpmath.log1p(-p) / self.rate


class StudentT(Continuous):
    lower, upper = -INF, INF

    def __init__(self, dof):
        self.dof = dof

    def quantile(self, p):
        """0 at 1/2 (the median), else by inversion."""
        if p == mpf(1) / 2:
            return mpf(0)
        return inverse(self, 1 - p, upper=True) if p > 0.5 else inverse(self, p)

    def lower_tail(self, t):
        """P(T <= t) for t <= 0: I_x(dof / 2, 1 / 2) / 2 with x = dof / (dof + t^2)."""
        n = mpf(self.dof)
        return beta_inc(n / 2, mpf(1) / 2, n / (n + t * t), t * t / (n + t * t))[0] / 2

    def cdf(self, x):
        return self.lower_tail(x) if x <= 0 else 1 - self.lower_tail(-x)

    def sf(self, x):
        return self.lower_tail(-x) if x >= 0 else 1 - self.lower_tail(x)

    def pdf(self, x):
        n = mpf(self.dof)
        front = mpmath.loggamma((n + 1) / 2) - mpmath.loggamma(n / 2) - mpmath.log(n * mpmath.pi) / 2
        return mpmath.exp(front - (n + 1) / 2 * mpmath.log1p(x * x / n))


class Cauchy(StudentT):
    """Student's t with one degree of freedom, by its closed forms."""

    def __init__(self):
        StudentT.__init__(self, 1.0)

    def lower_tail(self, t):
        return mpmath.atan(-1 / t) / mpmath.pi if t < 0 else mpf(1) / 2

    def pdf(self, x):
        return 1 / (mpmath.pi * (1 + x * x))

    def quantile(self, p):
        if p == mpf(1) / 2:
            return mpf(0)
        return -1 / mpmath.tan(mpmath.pi * p) if p < mpf(1) / 2 else 1 / mpmath.tan(mpmath.pi * (1 - p))


# ---- Counts: a support of integers from lower to upper ------------------------------
class Count:
    def tail_below(self, k):
        """P(N <= k) for an integer k in the support."""
        raise NotImplementedError

    def cdf(self, x):
        k = mpmath.floor(x)
        return self.tail_below(k) if k < self.upper else mpf(1)

    def pdf(self, x):
        return self.mass(x) if x == mpmath.floor(x) else mpf(0)


class Poisson(Count):
    lower = 0.0

    def __init__(self, mean):
        self.m, self.upper = mean, INF

    def tail_below(self, k):  # Q(k + 1, mean)
        return gamma_inc(k + 1, self.m)[1]

    def sf(self, x):  # P(floor(x) + 1, mean)
        return gamma_inc(mpmath.floor(x) + 1, self.m)[0]

    def mass(self, k):
        return mpmath.exp(k * mpmath.log(self.m) - self.m - mpmath.loggamma(k + 1))

    def guess(self, p, tail):
        return self.m + math.sqrt(self.m) * normal_score(p, tail)


class Binomial(Count):
    lower = 0.0

    def __init__(self, trials, p):
        self.n, self.p, self.upper = trials, p, trials

    def tails(self, x):
        k = mpmath.floor(x)
        if k >= self.n:
            return mpf(1), mpf(0)
        # P(K > k) = I_p(k + 1, n - k).
        above, below = beta_inc(k + 1, self.n - k, mpf(self.p), 1 - mpf(self.p))
        return below, above

    def tail_below(self, k):
        return self.tails(k)[0]

    def sf(self, x):
        return self.tails(x)[1]

    def mass(self, k):
        n, p = mpf(self.n), mpf(self.p)
        return mpmath.exp(mpmath.loggamma(n + 1) - mpmath.loggamma(k + 1) - mpmath.loggamma(n - k + 1)
                          + k * mpmath.log(p) + (n - k) * mpmath.log1p(-p))

    def guess(self, p, tail):
        sd = math.sqrt(self.n * self.p * (1 - self.p))
        return self.n * self.p + sd * normal_score(p, tail)


class Discrete(Count):
    """The caller's values and weights: shares of the weights, exactly."""
    probabilities = [0.148, 0.149, 0.444, 0.445, 0.518, 0.519, 0.962, 0.963]  # beside each step

    def __init__(self, values, weights):
        self.values = values
        self.pairs = [(v, w) for v, w in zip(values, weights) if w > 0]
        self.total = sum(mpf(w) for w in weights)
        self.support = sorted(v for v, _ in self.pairs)
        self.lower, self.upper = self.support[0], self.support[-1]

    def share(self, keep):
        return sum(mpf(w) for v, w in self.pairs if keep(v)) / self.total

    def cdf(self, x):
        return self.share(lambda v: v <= x)

    def sf(self, x):
        return self.share(lambda v: v > x)

    def pdf(self, x):
        return self.share(lambda v: v == x)


class Bernoulli(Discrete):
    probabilities = []

    def __init__(self, p):
        self.p, self.values = mpf(p), [0.0, 1.0]
        self.support = [v for v, w in ((0.0, 1 - self.p), (1.0, self.p)) if w > 0]
        self.lower, self.upper = self.support[0], self.support[-1]

    def cdf(self, x):
        return mpf(0) if x < 0 else 1 - self.p if x < 1 else mpf(1)

    def sf(self, x):
        return mpf(1) if x < 0 else self.p if x < 1 else mpf(0)

    def pdf(self, x):
        return 1 - self.p if x == 0 else self.p if x == 1 else mpf(0)


def normal_score(p, tail):
    """A rough standard normal quantile at p, 1 - p = tail (a starting point only)."""
    q = min(p, tail)
    with mpmath.workdps(SEARCH_DIGITS):
        z = float(mpmath.sqrt(2) * mpmath.erfinv(2 * mpf(q) - 1)) if q > 1e-15 else (
            -math.sqrt(-2 * math.log(q)))
    return z if p <= 0.5 else -z


# ---- The rows' parameters: as the draws form them -----------------------------------
def ci90(low, high):
    """The 90% interval's mean and sigma, as location_scale.h forms them."""
    return (low + high) * 0.5, (high - low) / 3.2897072539029453


def pert_shapes(low, mode, high):
    """PERT's shapes, as elicited.h forms them (the shares first)."""
    width = high - low
    return 1.0 + 4.0 * ((mode - low) / width), 1.0 + 4.0 * ((high - mode) / width)


def to_model(low, high):
    # The library's own log is within an ulp and correctly rounded on these
    # bounds; the nearest double of the true log is what it computes.
    log_low, log_high = to_double(mpmath.log(low)), to_double(mpmath.log(high))
    return Normal(*ci90(log_low, log_high), of_log=True)


DISCRETE_VALUES = [-2.5, 0.0, 0.5, 1.0, 3.75, 10.0]
DISCRETE_WEIGHTS = [1.0, 2.0, 0.0, 0.5, 3.0, 0.25]

# (family, its constructor's arguments, the model, a comment for the table).
CASES = [
    ("unit_uniform", (), lambda: Uniform(0.0, 1.0), ""),
    ("uniform", (-3.0, 7.5), lambda: Uniform(-3.0, 7.5), ""),
    ("uniform", (1e-300, 2e-300), lambda: Uniform(1e-300, 2e-300), "a width near the smallest doubles"),
    ("uniform", (-1e300, 1e300), lambda: Uniform(-1e300, 1e300), "a width near the largest"),
    ("unit_normal", (), lambda: Normal(0.0, 1.0), ""),
    ("normal", (3.0, 2.0), lambda: Normal(3.0, 2.0), "a standard score without rounding"),
    ("normal", (-1.5, 0.7), lambda: Normal(-1.5, 0.7), "a rounded standard score"),
    ("normal", (1e6, 1e-3), lambda: Normal(1e6, 1e-3), ""),
    ("lognormal", (0.0, 1.0), lambda: Normal(0.0, 1.0, of_log=True), ""),
    ("lognormal", (2.5, 0.25), lambda: Normal(2.5, 0.25, of_log=True), ""),
    ("lognormal", (-3.0, 8.0), lambda: Normal(-3.0, 8.0, of_log=True), ""),
    ("normal_from_90_ci", (-2.0, 5.0), lambda: Normal(*ci90(-2.0, 5.0)), ""),
    ("normal_from_90_ci", (10.0, 10.5), lambda: Normal(*ci90(10.0, 10.5)), ""),
    ("to", (1.0, 10.0), lambda: to_model(1.0, 10.0), ""),
    ("to", (0.5, 200.0), lambda: to_model(0.5, 200.0), ""),
    ("gamma", (1e-3,), lambda: Gamma(1e-3), ""),
    ("gamma", (0.5,), lambda: Gamma(0.5), ""),
    ("gamma", (1.0,), lambda: Gamma(1.0), ""),
    ("gamma", (3.7,), lambda: Gamma(3.7), ""),
    ("gamma", (150.0,), lambda: Gamma(150.0), ""),
    ("gamma", (1e6,), lambda: Gamma(1e6), ""),
    ("beta", (1.0, 1.0), UnitBeta, "beta(1, 1) is the unit uniform: its closed forms"),
    ("beta", (0.5, 0.5), lambda: Beta(0.5, 0.5), ""),
    ("beta", (2.5, 7.0), lambda: Beta(2.5, 7.0), ""),
    ("beta", (1e-3, 1e6), lambda: Beta(1e-3, 1e6), ""),
    ("beta", (1e-3, 1e-3), lambda: Beta(1e-3, 1e-3), ""),
    ("beta", (1e6, 1e6), lambda: Beta(1e6, 1e6), ""),
    ("beta", (1e6, 3.0), lambda: Beta(1e6, 3.0), ""),
    ("laplace", (0.0, 0.0), lambda: Beta(0.0 + 1.0, 1.0 + 0.0), ""),
    ("laplace", (3.0, 10.0), lambda: Beta(3.0 + 1.0, 1.0 + 10.0), ""),
    ("laplace", (0.0, 1e6), lambda: Beta(0.0 + 1.0, 1.0 + 1e6), ""),
    ("pert", (0.0, 1.0, 10.0), lambda: Beta(*pert_shapes(0.0, 1.0, 10.0), 0.0, 10.0), ""),
    ("pert", (-5.0, -5.0, 5.0), lambda: Beta(*pert_shapes(-5.0, -5.0, 5.0), -5.0, 5.0), "the mode at low"),
    ("pert", (2.0, 7.0, 9.0), lambda: Beta(*pert_shapes(2.0, 7.0, 9.0), 2.0, 9.0), ""),
    ("triangular", (0.0, 3.0, 10.0), lambda: Triangular(0.0, 3.0, 10.0), ""),
    ("triangular", (-1.0, -1.0, 1.0), lambda: Triangular(-1.0, -1.0, 1.0), "the mode at low"),
    ("triangular", (2.0, 5.0, 5.0), lambda: Triangular(2.0, 5.0, 5.0), "the mode at high"),
    ("discrete", (len(DISCRETE_VALUES), *DISCRETE_VALUES, *DISCRETE_WEIGHTS),
     lambda: Discrete(DISCRETE_VALUES, DISCRETE_WEIGHTS), "k, its values, its weights (one of them 0)"),
    ("bernoulli", (0.3,), lambda: Bernoulli(0.3), ""),
    ("bernoulli", (1e-300,), lambda: Bernoulli(1e-300), ""),
    ("bernoulli", (1 - 2.0**-53,), lambda: Bernoulli(1 - 2.0**-53), ""),
    ("exponential", (1.0,), lambda: Exponential(1.0), ""),
    ("exponential", (0.37,), lambda: Exponential(0.37), ""),
    ("exponential", (1e-200,), lambda: Exponential(1e-200), ""),
    ("weibull", (0.5, 2.0), lambda: Weibull(0.5, 2.0), ""),
    ("weibull", (3.5, 0.1), lambda: Weibull(3.5, 0.1), ""),
    ("weibull", (1e-3, 1.0), lambda: Weibull(1e-3, 1.0), ""),
    ("poisson", (0.5,), lambda: Poisson(0.5), ""),
    ("poisson", (10.0,), lambda: Poisson(10.0), ""),
    ("poisson", (1e7,), lambda: Poisson(1e7), ""),
    ("binomial", (20.0, 0.3), lambda: Binomial(20.0, 0.3), ""),
    ("binomial", (1e9, 3e-9), lambda: Binomial(1e9, 3e-9), "p near 0"),
    ("binomial", (1e9, 1 - 2.0**-40), lambda: Binomial(1e9, 1 - 2.0**-40), "p near 1"),
    ("binomial", (1e9, 0.25), lambda: Binomial(1e9, 0.25), ""),
    ("student_t", (0.5,), lambda: StudentT(0.5), ""),
    ("student_t", (1.0,), Cauchy, "dof 1 is the Cauchy: its closed forms"),
    ("student_t", (2.5,), lambda: StudentT(2.5), ""),
    ("student_t", (30.0,), lambda: StudentT(30.0), ""),
    ("student_t", (1e6,), lambda: StudentT(1e6), ""),
    ("student_t", (INF,), lambda: Normal(0.0, 1.0), "dof +inf is the unit normal"),
]


# ---- Evaluation at two precisions ---------------------------------------------------
def checked(f, *args):
    """f(*args) at DIGITS, after its value at CHECK_DIGITS agrees with it."""
    with mpmath.workdps(CHECK_DIGITS):
        fine = f(*[mpf(a) for a in args])
    with mpmath.workdps(DIGITS):
        v = f(*[mpf(a) for a in args])
        if v != fine and not abs(v - fine) <= AGREE * abs(fine):
            raise ArithmeticError(f"{f.__qualname__}{args}: {v} at {DIGITS} digits, {fine} at {CHECK_DIGITS}")
        return v


BELOW, ABOVE = "below", "above"


def solve(g, lo, hi):
    """u in [lo, hi] with g(u) = 0 for an increasing g: the Illinois rule, bisecting where it stalls
    or g is infinite.  BELOW or ABOVE where the root lies outside [lo, hi]."""
    lo, hi = mpf(lo), mpf(hi)
    g_lo, g_hi = g(lo), g(hi)
    if g_lo >= 0:
        return BELOW
    if g_hi <= 0:
        return ABOVE
    tolerance = mpf(10) ** (-mp.dps + 5)
    side, widths = 0, [hi - lo] * 2
    for _ in range(10000):
        secant = not (mpmath.isinf(g_lo) or mpmath.isinf(g_hi)) and hi - lo < widths[0] / 2
        u = (lo * g_hi - hi * g_lo) / (g_hi - g_lo) if secant else (lo + hi) / 2
        if not lo < u < hi:
            u = (lo + hi) / 2
        g_u = g(u)
        if g_u == 0:
            return u
        widths = [widths[1], hi - lo]
        if g_u < 0:
            lo, g_lo = u, g_u
            if side < 0:
                g_hi /= 2
            side = -1
        else:
            hi, g_hi = u, g_u
            if side > 0:
                g_lo /= 2
            side = 1
        if hi - lo <= tolerance * (1 + abs(lo)):
            return (lo + hi) / 2
    raise ArithmeticError("solve: no convergence")


def inverse(model, p, upper=False):
    """x with cdf(x) = p, or with sf(x) = p when upper, and the support's end (0 or an infinity
    for the doubles) where that x is past every double."""
    p = mpf(p)
    if upper:
        def g(u):
            s = model.sf(model.x_of(u))
            return log_ratio(p, s) if s > 0 else mpf(INF)
    else:
        def g(u):
            c = model.cdf(model.x_of(u))
            return log_ratio(c, p) if c > 0 else mpf(-INF)
    u = solve(g, *model.u_range())
    if u == BELOW:
        return mpf(model.lower)
    if u == ABOVE:
        return mpf(model.upper)
    return model.x_of(u)


def quantile(model, p):
    """The exact quantile at the double p, a real."""
    if model.quantile is not None:
        return model.quantile(mpf(p))
    return inverse(model, 1 - mpf(p), upper=True) if p > 0.5 else inverse(model, p)


def search_points(model):
    """Doubles inside the support near each target of LOWER and UPPER."""
    points = set()
    with mpmath.workdps(SEARCH_DIGITS):
        for targets, upper in ((LOWER, False), (UPPER, True)):
            for t in targets:
                points.add(to_double(inverse(model, t, upper)))
    return sorted(x for x in points if model.lower < x < model.upper and math.isfinite(x))


# ---- Counts: points of the support and exact quantiles -----------------------------
def count_quantile(model, p, upper=False):
    """The smallest k of the support with cdf(k) >= p (sf(k) <= 1 - p above 1/2; sf(k) <= p when
    upper), and whether p lies too near a step for a double evaluation to settle which (such a
    row is left out)."""
    p = mpf(p)
    tail = p if upper else 1 - p

    def gap(k):  # >= 0 where k reaches p
        if upper or p > 0.5:
            s = model.sf(k)
            return mpf(INF) if s == 0 else log_ratio(tail, s)
        return log_ratio(model.cdf(k), p)

    guess = model.guess(float(1 - tail if upper else p), float(tail))
    k = min(max(math.floor(guess), model.lower), model.upper)
    step = 1
    if gap(k) >= 0:  # down while the counts below still reach
        hi, lo = k, k - step
        while lo >= model.lower and gap(lo) >= 0:
            hi, step = lo, 2 * step
            lo = hi - step
        lo = max(lo, model.lower - 1)
    else:  # up until one does
        lo, hi = k, min(k + step, model.upper)
        while gap(hi) < 0:
            lo, step = hi, 2 * step
            hi = min(lo + step, model.upper)
    while hi - lo > 1:
        mid = (lo + hi) // 2
        lo, hi = (lo, mid) if gap(mid) >= 0 else (mid, hi)
    near = abs(gap(hi)) < 1e-10 or (hi > model.lower and abs(gap(hi - 1)) < 1e-10)
    return mpf(hi), near


def count_points(model):
    """Integers of the support near each target, and a point between two of them."""
    points = set()
    with mpmath.workdps(SEARCH_DIGITS):
        for targets, upper in ((LOWER, False), (UPPER, True)):
            for t in targets:
                points.add(float(count_quantile(model, t, upper)[0]))
    points = sorted(x for x in points if x < model.upper)
    return points + [points[len(points) // 2] + 0.5]


def discrete_points(model):
    """Each value (of zero weight too), one between the first two, one below and one above."""
    between = (model.support[0] + model.support[1]) / 2 if len(model.support) > 1 else model.lower + 0.5
    return sorted(set(model.values) | {model.lower - 1, between, model.upper + 1})


def discrete_quantile(model, p):
    p = mpf(p)
    for v in model.support:
        reach = model.cdf(v) - p if p <= 0.5 else (1 - p) - model.sf(v)
        if reach >= 0:
            return mpf(v), abs(reach) < 1e-10 * min(p, 1 - p)
    return mpf(model.upper), False


def allowance(model, op, x):
    """The row's allowance field, rounded up to two digits: empty below ALLOWANCE_SHOWN."""
    if not hasattr(model, "allowance"):
        return ""
    with mpmath.workdps(DIGITS):
        a = model.allowance(op, x)
    if not a >= ALLOWANCE_SHOWN:
        return ""
    digits = mpmath.floor(mpmath.log10(a)) - 1
    return " " + number(float(mpmath.ceil(a / mpf(10) ** digits) * mpf(10) ** digits))


# ---- Rows ---------------------------------------------------------------------------
def case_rows(index):
    family, params, make, comment = CASES[index]
    mp.dps = DIGITS
    model = make()
    lead = " ".join([family] + [number(v) for v in params])
    rows = [f"# {family} {' '.join(number(v) for v in params)}: {comment}"] if comment else []
    if isinstance(model, Discrete):
        points = discrete_points(model)
    elif isinstance(model, Count):
        points = count_points(model)
    else:
        points = search_points(model)
    for x in points:
        for op in ("cdf", "sf", "pdf"):
            row = f"{lead} {op} {number(x)} {number(to_double(checked(getattr(model, op), x)))}"
            rows.append(row + allowance(model, op, x))
    for p in PROBABILITIES + getattr(model, "probabilities", []):
        if isinstance(model, Count):
            q, near = (discrete_quantile if isinstance(model, Discrete) else count_quantile)(model, p)
            if near:
                continue
        else:
            q = checked(lambda prob: quantile(model, prob), p)
        q = to_double(q)
        if q == -INF and p > 0:  # below the doubles: the smallest double whose cdf reaches p
            q = -sys.float_info.max
        rows.append(f"{lead} quantile {number(p)} {number(q)}")
    return rows


HEADER = """\
# dist_reference.txt - the families' cdf, sf, pdf (the mass for the counts)
# and quantile, from tests/scripts/dist_reference.py (mpmath at 50 digits,
# checked at 70); read by tests/unit/dist/test_reference.cpp.
# A row: family params... op x value [allowance].  Every number reads back
# as the exact double; value is the double nearest the exact result.  The
# discrete family's parameters are k, its k values and its k weights.  An
# allowance is the relative error of the library's formula rounding its
# argument to a double before a special function sees it (the normal
# family's standard score, Weibull's and the exponential's (x / scale)^shape
# and x rate), which the test adds to its goal for that row."""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", default=OUT)
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    args = parser.parse_args()
    mp.dps = DIGITS
    with multiprocessing.Pool(args.jobs) as pool:
        blocks = pool.map(case_rows, range(len(CASES)), chunksize=1)
    lines = [HEADER] + [row for block in blocks for row in block]
    with open(args.out, "w") as out:
        out.write("\n".join(lines) + "\n")
    print(f"{args.out}: {sum(not row.startswith('#') for block in blocks for row in block)} rows")


if __name__ == "__main__":
    main()
