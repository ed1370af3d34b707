#!/usr/bin/env python3
"""Writes tests/data/beta_functions.txt, the reference values of the beta
functions of sampling/math/probability_functions.h, with mpmath (Debian's python3-mpmath)
at 60 significant digits.

Each row is a function's name, its arguments (doubles, written so that they
read back exactly) and its value (20 significant digits); the inverses'
rows give x and 1 - x.  The incomplete beta is evaluated here by its
continued fraction on the side where it converges, with the power terms
from mpmath's log-gamma, since mpmath's own betainc does not converge for
large a and b.  Each inverse row starts from a point x0 and its exact
probability, rounds that probability to a double, and moves x0 to the exact
root of that double by Newton's method; rows whose x or 1 - x are
ill-conditioned (a relative error of 2^-50 in the probability moving them
by over 1e-12) are left out, since no double evaluation can meet 1e-12
there.  Student's t rows are made the same way from t.

    /usr/bin/python3 tests/scripts/beta_functions_reference.py > tests/data/beta_functions.txt

The rows are computed in parallel, one process per core; the order of the
output does not depend on it.
"""
import multiprocessing
import sys

from mpmath import mp, mpf

mp.dps = 60
CHECK = mpf(10) ** -45  # a continued fraction stops when a term moves it less
TINY = mpf(2) ** -1074 / 2 ** 60


def f(x):
    return float(x)


def value(v):
    return mp.nstr(v, 20, min_fixed=0, max_fixed=0) if v != 0 else "0"


def lbeta(a, b):
    return mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(a + b)


def power_terms(a, b, x, y):
    return mp.exp(a * mp.log(x) + b * mp.log(y) - lbeta(a, b))


def fraction(a, b, x):
    """The incomplete beta's continued fraction by the modified Lentz method."""
    c, d = mpf(1), 1 - (a + b) * x / (a + 1)
    d = 1 / (d if abs(d) > TINY else TINY)
    h = d
    m = 0
    while True:
        m += 1
        if m > 10 ** 7:
            raise RuntimeError("no convergence")
        for coefficient in (m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m)),
                            -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1))):
            d = 1 + coefficient * d
            d = 1 / (d if abs(d) > TINY else TINY)
            c = 1 + coefficient / c
            c = c if abs(c) > TINY else TINY
            delta = c * d
            h *= delta
        if abs(delta - 1) < CHECK:
            return h


def incomplete_beta(a, b, x, y):
    """(I_x(a, b), 1 - I_x(a, b)) for y = 1 - x, each directly where small."""
    if x < (a + 1) / (a + b + 2):
        lower = power_terms(a, b, x, y) / a * fraction(a, b, x)
        return lower, complement(lower)
    upper = power_terms(a, b, x, y) / b * fraction(b, a, y)
    return complement(upper), upper


def complement(v):
    if 1 - v < mpf(10) ** -40:
        raise RuntimeError("a complement below the working precision")
    return 1 - v


def density(a, b, x, y):
    return power_terms(a, b, x, y) / (x * y)


# ---- Rows -------------------------------------------------------------------

def lbeta_row(a, b):
    return ["lbeta", a, b, value(lbeta(mpf(a), mpf(b)))]


def beta_inc_rows(a, b, x):
    lower, upper = incomplete_beta(mpf(a), mpf(b), mpf(x), 1 - mpf(x))
    return [["beta_inc", a, b, x, value(lower)], ["beta_inc_c", a, b, x, value(upper)]]


def density_row(a, b, x):
    return ["beta_density", a, b, x, value(density(mpf(a), mpf(b), mpf(x), 1 - mpf(x)))]


def conditioned(target, x, y, slope):
    # The relative move of x and of y for a relative error of 2^-50 in the
    # smaller tail's target.
    spread = target / slope * mpf(2) ** -50
    return spread / x <= mpf(10) ** -12 and spread / y <= mpf(10) ** -12


def newton_root(a, b, x0, target, upper):
    """x with I_x(a, b) = target (1 - I_x(a, b) = target when upper) from x0
    near it, as (x, 1 - x) to 60 digits: Newton's method on the log of the
    target's tail in the log of the smaller of x and 1 - x, each step at most
    a factor e."""
    x, y = mpf(x0), 1 - mpf(x0)
    for _ in range(30):
        lower, above = incomplete_beta(a, b, x, y)
        tail = above if upper else lower
        slope = density(a, b, x, y) / tail * (-1 if upper else 1)  # d ln(tail) / dx
        small_is_x = x < y
        # d ln(tail) / d ln(s) for s = x, or s = y (dx = -dy)
        elasticity = slope * x if small_is_x else -slope * y
        move = mp.log(tail / target) / elasticity
        move = max(min(move, 1), -1)
        if small_is_x:
            x = x * mp.exp(-move)
            y = 1 - x
        else:
            y = y * mp.exp(-move)
            x = 1 - y
        if abs(move) < mpf(10) ** -50:
            break
    return x, y


def inverse_rows(a, b, x0):
    am, bm = mpf(a), mpf(b)
    lower, upper = incomplete_beta(am, bm, mpf(x0), 1 - mpf(x0))
    rows = []
    for name, target in (("beta_inc_inv", f(lower)), ("beta_inc_c_inv", f(upper))):
        is_upper = name == "beta_inc_c_inv"
        # The smaller tail's target, exact (1 - target is, for target >= 1/2).
        tail = mpf(target) if target <= 0.5 else 1 - mpf(target)
        if not (0 < target < 1) or tail < mpf(10) ** -300:
            continue
        x, y = newton_root(am, bm, x0, mpf(target), is_upper)
        if conditioned(tail, x, y, density(am, bm, x, y)):
            rows.append([name, a, b, target, value(x), value(y)])
    return rows


def binomial_row(k, n, p):
    km, nm, pm = mpf(k), mpf(n), mpf(p)
    mass = mp.exp(mp.loggamma(nm + 1) - mp.loggamma(km + 1) - mp.loggamma(nm - km + 1) +
                  km * mp.log(pm) + (nm - km) * mp.log(1 - pm))
    return ["binomial_mass", k, n, p, value(mass)]


def student_parts(dof, t):
    """(cdf, sf, pdf) of Student's t at t, dof + inf the normal."""
    t = mpf(t)
    if dof == float("inf"):
        if abs(t) > 1000:  # mpmath's erfc cannot take these; both far below the doubles
            return (mpf(0), mpf(1), mpf(0)) if t < 0 else (mpf(1), mpf(0), mpf(0))
        return mp.ncdf(t), mp.ncdf(-t), mp.npdf(t)
    nu = mpf(dof)
    x, y = nu / (nu + t * t), t * t / (nu + t * t)
    pdf = mp.exp(-lbeta(nu / 2, mpf(1) / 2) - (nu + 1) / 2 * mp.log1p(t * t / nu)) / mp.sqrt(nu)
    if t == 0:
        return mpf(1) / 2, mpf(1) / 2, pdf
    lower, upper = incomplete_beta(nu / 2, mpf(1) / 2, x, y)
    below = lower / 2  # P(T <= -|t|)
    return (below, 1 - below, pdf) if t < 0 else (1 - below, below, pdf)


def student_rows(dof, t):
    cdf, sf, pdf = student_parts(dof, t)
    rows = [["student_t_cdf", dof, t, value(cdf)], ["student_t_sf", dof, t, value(sf)],
            ["student_t_pdf", dof, t, value(pdf)]]
    p = f(cdf)
    if 0 < p < 1 and p != 0.5 and min(mpf(p), 1 - mpf(p)) >= mpf(10) ** -300:
        q = mpf(t)
        for _ in range(8):
            c, s, d = student_parts(dof, q)
            step = (c - p) / d if p <= 0.5 else (1 - mpf(p) - s) / d
            q -= step
            if abs(step) < mpf(10) ** -50 * abs(q):
                break
        rows.append(["student_t_quantile", dof, p, value(q)])
    return rows


# ---- The grid ---------------------------------------------------------------

LBETA_ARGS = [1e-3, 0.02, 0.3, 0.5, 1.0, 1.75, 4.5, 10.0, 29.5, 30.5, 77.25, 1e3, 3.3e4, 1e6, 2.5e7, 1e9]
SHAPES = [1e-3, 0.05, 0.5, 1.0, 2.5, 11.0, 150.0, 2.2e4, 1e6]
POINTS = [1e-300, 1e-100, 1e-20, 1e-6, 0.05, 0.3, 0.5, 0.75, 0.97, 1 - 1e-8, 1 - 2 ** -53]
BINOMIAL_SIZED = [(1e9, 0.5), (1e9, 0.3), (1e9, 1e-7), (4e6, 0.77), (2 ** 40, 0.123)]
DOFS = [0.5, 1.0, 1.5, 2.0, 3.0, 7.5, 30.0, 250.0, 1e4, 1e6, 1e9, 1e15, float("inf")]
TS = [1e-200, 1e-10, 0.01, 0.5, 1.0, 2.0, 5.0, 12.0, 37.0, 300.0, 1e5, 1e20, 1e150, 1e300]


def near_mean(a, b, sds):
    mean = a / (a + b)
    sd = (a * b / ((a + b) ** 2 * (a + b + 1))) ** 0.5
    return [mean + s * sd for s in sds if 0 < mean + s * sd < 1]


def tasks():
    for i, a in enumerate(LBETA_ARGS):
        for b in LBETA_ARGS[i:]:
            yield lbeta_row, (a, b)
    for a in SHAPES:
        for b in SHAPES:
            points = POINTS + near_mean(a, b, [-20.0, -2.0, 0.1, 3.0])
            for x in points:
                yield beta_inc_rows, (a, b, x)
            for x in points[::3]:
                yield density_row, (a, b, x)
            for x in points[1::2]:
                yield inverse_rows, (a, b, x)
    for n, p in BINOMIAL_SIZED:
        mean, sd = n * p, (n * p * (1 - p)) ** 0.5
        xs = [mean + s * sd for s in (-35.0, -8.0, -1.0, 0.0, 0.4, 3.0, 20.0, 36.0)]
        ks = [float(round(x)) for x in xs if 0 <= round(x) < n]
        for k in ks:
            yield beta_inc_rows, (k + 1, n - k, p)  # P(K > k), P(K <= k)
        for k in ks[::2]:
            yield inverse_rows, (k + 1, n - k, p * 1.0001)
    for n in [1.0, 7.0, 60.0, 1000.0, 1e6, 1e9, 2.0 ** 53]:
        for p in [1e-12, 1e-3, 0.25, 0.5, 0.7, 0.999]:
            mean, sd = n * p, (n * p * (1 - p)) ** 0.5
            ks = {0.0, n, 1.0, n - 1}
            ks.update(float(round(mean + s * sd)) for s in (-37.0, -10.0, -1.0, 0.0, 2.0, 10.0, 37.0))
            for k in sorted(k for k in ks if 0 <= k <= n):
                yield binomial_row, (k, n, p)
    for dof in DOFS:
        for t in TS:
            for s in (-t, t):
                yield student_rows, (dof, s)
        yield student_rows, (dof, 0.0)


def kept(row):
    # Values below 1e-300 are not held to the relative bound; left out.
    values = [mpf(v) for v in row if isinstance(v, str) and v[0] in "-0123456789"]
    return all(abs(v) >= mpf(10) ** -300 or v == 0 for v in values)


def run(task):
    function, args = task
    rows = function(*args)
    if rows and not isinstance(rows[0], list):
        rows = [rows]
    rows = [row for row in rows if kept(row)]
    return ["\t".join(repr(v) if isinstance(v, float) else str(v) for v in row) for row in rows]


def main():
    print("# The beta functions' reference values: tests/scripts/beta_functions_reference.py")
    print("# (mpmath, 60 digits).  name, arguments, value (the inverses: x and 1 - x).")
    with multiprocessing.Pool() as pool:
        for lines in pool.imap(run, list(tasks()), chunksize=4):
            for line in lines:
                print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
