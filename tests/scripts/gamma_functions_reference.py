#!/usr/bin/python3
"""Reference values for the normal and gamma special functions
(sampling/math/probability_functions.h) and for sampling_normal_quantile, computed with
mpmath (Debian's python3-mpmath) and written to tests/data/gamma_functions.txt,
which tests/unit/math/test_gamma_functions.cpp reads.

Each row is "function a b value": the arguments as doubles printed exactly
(one-argument functions have b = 0) and the value to 20 significant digits.
The arguments come from a fixed seed, so a run writes the same table.  For
a >= 1000, where mpmath's hypergeometric series give up, P and Q come from
the series (x < a) or Legendre's continued fraction (x >= a) summed at 240
bits here.  An inverse's row takes x first, p = P(a, x) rounded to a double,
and the exact root for that p by one Newton step from x at full precision.

With --temme it prints instead the coefficients of Temme's expansion that
gamma_functions.cpp holds (temme_c): the Taylor series in eta of C_0 .. C_7,
from exact rationals.

Usage: gamma_functions_reference.py [OUTPUT]   (default: the table's path)
       gamma_functions_reference.py --temme
"""
import math
import os
import random
import sys
from fractions import Fraction
from statistics import NormalDist

from mpmath import mp, mpf, inf, erfc, exp, expm1, gammainc, log, log1p, loggamma, ncdf, nstr, pi, sqrt

PRECISION = 240


def incomplete(a, x):
    """(P(a, x), Q(a, x)) at PRECISION bits."""
    mp.prec = PRECISION
    a, x = mpf(a), mpf(x)
    if a < 1000:
        p = gammainc(a, 0, x, regularized=True)
        return p, gammainc(a, x, inf, regularized=True)
    prefactor = exp(a * log(x) - x - loggamma(a))
    small = mpf(2) ** -(PRECISION - 20)
    if x < a:
        term = total = mpf(1)
        n = 0
        while term > small * total:
            n += 1
            term *= x / (a + n)
            total += term
        p = prefactor / a * total
        return p, 1 - p
    tiny = mpf(2) ** -2000
    b = x + 1 - a
    c, d = 1 / tiny, 1 / b
    h = d
    n = 0
    while True:
        n += 1
        an = -n * (n - a)
        b += 2
        d = 1 / (an * d + b)
        c = b + an / c
        h *= d * c
        if abs(d * c - 1) < small:
            break
    q = prefactor * h
    return 1 - q, q


def density(a, x):
    mp.prec = PRECISION
    a, x = mpf(a), mpf(x)
    return exp((a - 1) * log(x) - x - loggamma(a))


def gamma_root(a, x, target, lower):
    """The x with P(a, x) = target (lower) or Q(a, x) = target, from x near it."""
    mp.prec = PRECISION
    t = mpf(target)
    lower_tail = (t <= 0.5) == lower  # solve for the smaller tail
    goal = t if t <= 0.5 else 1 - t
    root = mpf(x)
    for _ in range(200):
        p, q = incomplete(a, root)
        value = p if lower_tail else q
        step = log(goal / value) * value / density(a, root)
        new = root + step if lower_tail else root - step
        if new <= 0:
            new = root / 4
        if abs(new - root) < mpf(2) ** -(PRECISION - 40) * root:
            return new
        root = new
    raise RuntimeError('no root for a=%r, target=%r' % (a, target))


def normal_quantile(p):
    """The exact quantile of a double p, by Newton's steps from a double start."""
    mp.prec = PRECISION
    t = mpf(p) if p <= 0.5 else 1 - mpf(p)
    if float(t) >= 1e-300:
        y = mpf(-NormalDist().inv_cdf(float(t)))
    else:
        s = -2 * log(t)
        y = sqrt(s - log(s) - log(2 * pi))
    for _ in range(60):
        step = (erfc(y / sqrt(2)) / 2 - t) / (exp(-y * y / 2) / sqrt(2 * pi))
        y += step
        if abs(step) < mpf(2) ** -(PRECISION - 30) * y:
            break
    return -y if p < 0.5 else y


def log_uniform(rng, low, high):
    return 10 ** rng.uniform(low, high)


def rows():
    rng = random.Random(20240611)
    out = []

    def add(name, a, b, value):
        out.append((name, a, b, value))

    mp.prec = PRECISION
    # log1p, expm1: small, moderate and large arguments.
    for _ in range(60):
        x = rng.choice([-1, 1]) * log_uniform(rng, -20, 0) * 0.99
        add('log1p', x, 0.0, log1p(mpf(x)))
    for x in [1e-300, 3e-17, 0.5, 1.0, 10.0, 1e10, 1e300, -0.5, -0.99999999]:
        add('log1p', x, 0.0, log1p(mpf(x)))
    for _ in range(60):
        x = rng.choice([-1, 1]) * log_uniform(rng, -20, 2.85)
        add('expm1', x, 0.0, expm1(mpf(x)))
    for x in [1e-300, -1e-20, 0.34, 0.35, -0.35, 1.0, 36.0, -36.0, 700.0, 709.78]:
        add('expm1', x, 0.0, expm1(mpf(x)))
    # lgamma: near its zeros, tiny, moderate and huge arguments.
    for d in [1e-15, 1e-9, 1e-4, 0.01]:
        for c in [1.0, 2.0]:
            for x in [c - d, c + d]:
                add('lgamma', x, 0.0, loggamma(mpf(x)))
    for _ in range(80):
        x = log_uniform(rng, -300, 300) if rng.random() < 0.4 else rng.uniform(0, 12)
        if x > 0:
            add('lgamma', x, 0.0, loggamma(mpf(x)))
    for x in [0.5, 1.4616321449683623, 2.5, 9.99, 10.0, 1e7]:
        add('lgamma', x, 0.0, loggamma(mpf(x)))
    # The normal functions: the body and both tails down to 1e-300.
    for _ in range(120):
        x = rng.uniform(-8, 8) if rng.random() < 0.5 else rng.uniform(-37.5, 37.5)
        add('normal_cdf', x, 0.0, ncdf(mpf(x)))
        add('normal_sf', x, 0.0, ncdf(-mpf(x)))
        add('normal_pdf', x, 0.0, exp(-mpf(x) ** 2 / 2) / sqrt(2 * pi))
        z = x / 1.5
        add('erfc', z, 0.0, erfc(mpf(z)))
    for x in [-37.5, -30.0, -5.0, -0.5, 0.0, 0.4999999999999999, 0.5, 4.999999999999999, 5.0]:
        add('normal_cdf', x, 0.0, ncdf(mpf(x)))
    for x in [26.5, 10.0, 0.35355339059327373, 0.3535533905932738, -3.0]:
        add('erfc', x, 0.0, erfc(mpf(x)))
    # The normal quantile: the body and the tails, to the smallest double.
    for _ in range(60):
        p = rng.random() if rng.random() < 0.5 else 2.0 ** -rng.uniform(1, 1074)
        add('normal_quantile', p, 0.0, normal_quantile(p))
        if 1.0 - p < 1.0:
            add('normal_quantile', 1.0 - p, 0.0, normal_quantile(1.0 - p))
    for p in [0.075, 0.925, 0.975, 1e-300, 5e-324, 0.5 - 2 ** -54]:
        add('normal_quantile', p, 0.0, normal_quantile(p))
    # P and Q: shapes from 1e-3 to 2e7; x near a, far from it, and tiny.
    pairs = []
    for _ in range(260):
        a = log_uniform(rng, -3, 7.3)
        r = rng.random()
        if r < 0.45:
            x = a * (1 + rng.gauss(0, 1) * 6 / math.sqrt(a)) if a > 1 else rng.uniform(0, 4 * a + 4)
        elif r < 0.75:
            x = a * log_uniform(rng, -2, 1)
        else:
            x = log_uniform(rng, -300, 3)
        if x > 0:
            pairs.append((a, x))
    for a in [1e-3, 0.5, 0.999, 1.0, 2.5, 99.9, 100.0, 1e6, 1e7]:
        for f in [0.7, 0.95, 1.0, 1.05, 1.3]:
            pairs.append((a, a * f))
    for a, x in [(0.3, 1.5), (0.3, 1.5000000000000002), (0.9, 1e-300), (5.0, 1e-60), (1e-3, 700.0)]:
        pairs.append((a, x))
    for a, x in pairs:
        p, q = incomplete(a, x)
        add('gamma_p', a, x, p)
        add('gamma_q', a, x, q)
        add('gamma_density', a, x, density(a, x))
    # The inverses: the root for the double nearest P(a, x) (or Q), by
    # Newton's steps on the log of the smaller tail from x.
    for a, x in pairs[::3]:
        p, q = incomplete(a, x)
        for name, value in [('gamma_p_inv', p), ('gamma_q_inv', q)]:
            target = float(value)
            if 0.0 < target < 1.0 and density(a, x) > 0:
                add(name, a, target, gamma_root(a, x, target, name == 'gamma_p_inv'))
    # The Poisson mass: small means, and k near large means up to 1e8.
    for _ in range(120):
        m = log_uniform(rng, -3, 8)
        k = float(max(0, round(m + rng.gauss(0, 1) * 5 * math.sqrt(m)))) if rng.random() < 0.7 else float(
            rng.randint(0, 60))
        mp.prec = PRECISION
        add('poisson_mass', k, m, exp(mpf(k) * log(mpf(m)) - mpf(m) - loggamma(mpf(k) + 1)))
    for k, m in [(0.0, 700.0), (1e7, 1e7), (3.0, 1e-100)]:
        add('poisson_mass', k, m, exp(mpf(k) * log(mpf(m)) - mpf(m) - loggamma(mpf(k) + 1)))
    return out


def series_mul(a, b, n):
    c = [Fraction(0)] * n
    for i, x in enumerate(a[:n]):
        if x:
            for j in range(n - i):
                c[i + j] += x * b[j]
    return c


def stirling_gamma_star(order):
    """g_k with Gamma(a) = sqrt(2 pi / a) (a / e)^a sum_k g_k a^-k, k <= order."""
    bern = [Fraction(1)]
    for m in range(1, 2 * order + 4):
        bern.append(-sum(math.comb(m + 1, k) * bern[k] for k in range(m)) / (m + 1))
    log_terms = [Fraction(0)] * (order + 1)
    for n in range(1, order + 2):
        if 2 * n - 1 <= order:
            log_terms[2 * n - 1] = bern[2 * n] / (2 * n * (2 * n - 1))
    g = [Fraction(1)] + [Fraction(0)] * order
    for m in range(1, order + 1):  # g = exp(log_terms): m g_m = sum k l_k g_(m-k)
        g[m] = sum(k * log_terms[k] * g[m - k] for k in range(1, m + 1)) / m
    return g


def temme_coefficients(orders=8, terms=30):
    """The Taylor coefficients in eta of Temme's C_0 .. C_(orders-1)."""
    n = terms + 2
    # lambda - 1 = eta w(eta), from (lambda - 1) - log(lambda) = eta^2 / 2:
    # w = 1 / sqrt(2 h(eta w)), h(u) = 1/2 - u/3 + u^2/4 - ...
    w = [Fraction(1)] + [Fraction(0)] * (n - 1)
    while True:
        u = [Fraction(0)] + w[:n - 1]
        h, power = [Fraction(0)] * n, [Fraction(1)] + [Fraction(0)] * (n - 1)
        for m in range(n):
            h = [h[i] + Fraction((-1) ** m, m + 2) * power[i] for i in range(n)]
            power = series_mul(power, u, n)
        two_h = [2 * x for x in h]
        new = [Fraction(1)] + [Fraction(0)] * (n - 1)  # 1 / sqrt(2 h), term by term
        for k in range(1, n):
            new[k] = -series_mul(series_mul(new, new, n), two_h, n)[k] / 2
        if new == w:
            break
        w = new
    w_inverse = [Fraction(1)] + [Fraction(0)] * (terms - 1)  # 1 / w
    for k in range(1, terms):
        w_inverse[k] = -sum(w[j] * w_inverse[k - j] for j in range(1, k + 1))
    inverse_u = {k - 1: w_inverse[k] for k in range(terms)}  # 1 / (lambda - 1), from eta^-1
    g = stirling_gamma_star(orders)
    c = [{k: v for k, v in inverse_u.items() if k >= 0}]  # C_0 = 1 / (lambda - 1) - 1 / eta
    for k in range(1, orders):
        d = {}
        for p, v in c[-1].items():  # C_(k-1)' / eta
            if p:
                d[p - 2] = d.get(p - 2, 0) + p * v
        for p, v in inverse_u.items():
            d[p] = d.get(p, 0) + (-1) ** k * g[k] * v
        assert all(d[p] == 0 for p in d if p < 0)
        c.append({p: v for p, v in d.items() if 0 <= p <= terms - 3 - 2 * k})
    return [[ck.get(i, Fraction(0)) for i in range(max(ck) + 1)] for ck in c]


def print_temme(kept=20):
    for row in temme_coefficients():
        values = [float(v) for v in row[:kept]] + [0.0] * max(0, kept - len(row))
        print('    {' + ', '.join('%.17g' % v for v in values) + '},')


def main():
    if sys.argv[1:] == ['--temme']:
        print_temme()
        return
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'data', 'gamma_functions.txt')
    with open(path, 'w') as f:
        f.write('# Written by tests/scripts/gamma_functions_reference.py (mpmath): function a b value.\n')
        for name, a, b, value in rows():
            f.write('%s %r %r %s\n' % (name, float(a), float(b), nstr(value, 20, min_fixed=1, max_fixed=0)))


if __name__ == '__main__':
    main()
