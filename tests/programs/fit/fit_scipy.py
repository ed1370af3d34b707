#!/usr/bin/env python3
"""Goodness of fit of the elicited samplers against SciPy's distributions.

Each row draws 10^6 values with the helper program (fit_draws, the single
draws from a fixed seed) and compares them with a SciPy distribution:
Kolmogorov-Smirnov for the continuous samplers, chi-square for the counts,
the Bernoulli and the discrete.  A count's values are grouped, in order,
into cells of at least 200 expected draws (the tails into the end cells).
The rows cover the regimes each algorithm switches between.  Row i draws
from the seed 2026 + i (so the inverse-distribution rows do not share their
uniforms).  A row fails when its p-value is below 1e-4; the seeds are
fixed, so the verdicts are too.

usage: fit_scipy.py FIT_DRAWS
"""
import subprocess
import sys

import numpy as np
from scipy import stats

DRAWS = 10**6
SEED = 2026
LEAST_P = 1e-4
LEAST_EXPECTED = 200.0

# (sampler and parameters, SciPy distribution); a discrete distribution is
# given as (values, weights).
CONTINUOUS = [
    ("pert 0 2 10", stats.beta(1.8, 4.2, loc=0, scale=10)),
    ("pert 0 0 1", stats.beta(1, 5)),  # the mode at low
    ("pert -5 20 20", stats.beta(5, 1, loc=-5, scale=25)),  # the mode at high
    ("triangular 0 2 10", stats.triang(0.2, loc=0, scale=10)),
    ("triangular 1 1 3", stats.triang(0, loc=1, scale=2)),
    ("triangular 1 3 3", stats.triang(1, loc=1, scale=2)),
    ("exponential 2", stats.expon(scale=0.5)),
    ("weibull 0.5 2", stats.weibull_min(0.5, scale=2)),
    ("weibull 3 1", stats.weibull_min(3)),
    ("student_t 0.5", stats.t(0.5)),  # gamma shape 1/4: the boost
    ("student_t 3", stats.t(3)),
    ("student_t 30", stats.t(30)),
    ("student_t inf", stats.norm()),
]
COUNTS = [
    ("bernoulli 0.3", stats.bernoulli(0.3)),
    ("bernoulli 0.001", stats.bernoulli(0.001)),
    ("discrete 1 0.1 2.5 0.4 7 0.3 12 0.2", ([1, 2.5, 7, 12], [0.1, 0.4, 0.3, 0.2])),
    ("poisson 0.5", stats.poisson(0.5)),  # inversion
    ("poisson 9.9", stats.poisson(9.9)),  # inversion, the last mean below the switch
    ("poisson 10", stats.poisson(10)),  # transformed rejection from here on
    ("poisson 1000", stats.poisson(1000)),
    ("poisson 10000000", stats.poisson(1e7)),
    ("binomial 20 0.3", stats.binom(20, 0.3)),  # inversion
    ("binomial 1000000 0.000005", stats.binom(10**6, 5e-6)),  # inversion, many trials
    ("binomial 30 0.9", stats.binom(30, 0.9)),  # inversion of the failures
    ("binomial 40 0.25", stats.binom(40, 0.25)),  # rejection from n p = 10 on
    ("binomial 100 0.5", stats.binom(100, 0.5)),
    ("binomial 1000 0.3", stats.binom(1000, 0.3)),
    ("binomial 1000 0.8", stats.binom(1000, 0.8)),  # rejection of the failures
    ("binomial 1000000000 0.5", stats.binom(10**9, 0.5)),
]


def draws(helper, row, seed):
    name, *parameters = row.split()
    out = subprocess.run([helper, name, str(DRAWS), str(seed), *parameters], check=True,
                         capture_output=True).stdout
    x = np.frombuffer(out, dtype=np.float64)
    if x.size != DRAWS:
        raise RuntimeError(f"{row}: {x.size} draws")
    return x


def cells(x, dist):
    """Observed and expected counts in cells of at least LEAST_EXPECTED."""
    if isinstance(dist, tuple):
        values, weights = np.array(dist[0]), np.array(dist[1])
        observed = np.array([np.count_nonzero(x == v) for v in values])
        if observed.sum() != x.size:
            raise RuntimeError("a draw outside the values")
        return observed, x.size * weights / weights.sum()
    if np.any(x != np.floor(x)):
        raise RuntimeError("a count that is not whole")
    low, high = int(dist.ppf(1e-12)), int(dist.isf(1e-12))
    k = np.arange(low, high + 1)
    probability = dist.pmf(k)
    probability[0] += dist.cdf(low - 1)
    probability[-1] += dist.sf(high)
    seen = np.bincount((np.clip(x, low, high) - low).astype(np.int64), minlength=k.size)
    observed, expected, o, e = [], [], 0, 0.0
    for count, p in zip(seen, probability * x.size):
        o, e = o + count, e + p
        if e >= LEAST_EXPECTED:
            observed.append(o), expected.append(e)
            o, e = 0, 0.0
    if observed and e < LEAST_EXPECTED:
        observed[-1] += o
        expected[-1] += e
    else:
        observed.append(o), expected.append(e)
    expected = np.array(expected)
    return np.array(observed), expected * (x.size / expected.sum())


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    helper = sys.argv[1]
    failed = 0
    print(f"{'row':38} {'test':10} {'statistic':>12} {'cells':>6} {'p-value':>8}")
    for i, (row, dist) in enumerate(CONTINUOUS):
        result = stats.kstest(draws(helper, row, SEED + i), dist.cdf)
        ok = result.pvalue >= LEAST_P
        failed += not ok
        print(f"{row:38} {'KS':10} {result.statistic:12.6f} {'':>6} {result.pvalue:8.4f}"
              f"{'' if ok else '  FAILED'}")
    for i, (row, dist) in enumerate(COUNTS, start=len(CONTINUOUS)):
        observed, expected = cells(draws(helper, row, SEED + i), dist)
        result = stats.chisquare(observed, expected)
        ok = result.pvalue >= LEAST_P
        failed += not ok
        print(f"{row:38} {'chi-square':10} {result.statistic:12.2f} {observed.size:6d} {result.pvalue:8.4f}"
              f"{'' if ok else '  FAILED'}")
    rows = len(CONTINUOUS) + len(COUNTS)
    print(f"fit: {rows - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
