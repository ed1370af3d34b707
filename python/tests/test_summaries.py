"""The summaries against NumPy and the standard library: quantiles as
numpy.quantile's default method, the histogram as numpy.histogram's, the
intervals from their definitions, the rank correlation from ranks, and
arrays of any layout or real dtype converted without touching the caller's."""
import functools
import math
import operator
from fractions import Fraction
from statistics import NormalDist

import numpy as np
import pytest

import sampling
from conftest import bits

rng = np.random.default_rng(20)
ARRAYS = {
    "two": np.array([3.0, -1.0]),
    "normal": rng.standard_normal(1001) * 1000,
    "ties": rng.integers(0, 7, 500).astype(np.float64),
    "lognormal": rng.lognormal(0, 2, 5000),
}
P = np.linspace(0.0, 1.0, 401)


@pytest.mark.parametrize("name", ARRAYS)
def test_quantiles_are_numpys_default_method(name):
    a = ARRAYS[name]
    ours, theirs = sampling.quantiles(a, P), np.quantile(a, P)
    # Both interpolate x[j] + g (x[j+1] - x[j]) with h = (n - 1) p, but for
    # g >= 0.5 NumPy computes x[j+1] - (1 - g) (x[j+1] - x[j]), which can
    # round the other way: there the two may differ in the last place of
    # the neighbours.  Below 0.5 (order statistics included) they are equal.
    h = (a.size - 1) * P
    g = h - np.floor(h)
    np.testing.assert_array_equal(bits(ours[g < 0.5]), bits(theirs[g < 0.5]))
    x = np.sort(a)
    j = np.floor(h).astype(int)
    span = np.abs(x[j]) + np.abs(x[np.minimum(j + 1, a.size - 1)])
    assert (np.abs(ours - theirs) <= np.spacing(span)).all()


def test_quantiles_of_a_float_and_of_an_array_shape():
    a = ARRAYS["normal"]
    assert type(sampling.quantiles(a, 0.5)) is float
    assert sampling.quantiles(a, 0.5) == np.quantile(a, 0.5)
    assert sampling.quantiles(a, [[0.0, 1.0]]).shape == (1, 2)


# Arrays a caller may pass: strided views, integers, float32, lists.  The C
# quantiles reorder their array: the caller's must stay as it was.
CONVERSIONS = {
    "strided": lambda a: a[::3],
    "reversed": lambda a: a[::-1],
    "int64": lambda a: np.round(a).astype(np.int64),
    "float32": lambda a: a.astype(np.float32),
    "list": lambda a: list(a[:50]),
    "2-D, Fortran order": lambda a: np.asfortranarray(a[:1000].reshape(40, 25)),
}


@pytest.mark.parametrize("name", CONVERSIONS)
def test_arrays_are_converted_and_left_as_they_were(name):
    given = CONVERSIONS[name](ARRAYS["normal"])
    before = np.array(given, copy=True)
    flat = np.asarray(given, dtype=np.float64).ravel()
    assert sampling.quantiles(given, 0.25) == np.quantile(flat, 0.25)
    assert sampling.quantile_interval(given, 0.5, 0.9) == sampling.quantile_interval(flat, 0.5, 0.9)
    assert sampling.mean(given) == sampling.mean(flat)
    np.testing.assert_array_equal(np.asarray(given), before)


def test_mean_adds_in_index_order():
    a = ARRAYS["lognormal"]
    assert sampling.mean(a) == functools.reduce(operator.add, a.tolist(), 0.0) / a.size


HISTOGRAMS = [  # values, low, high, bins
    (ARRAYS["normal"], -1500.0, 2000.0, 24),
    (np.concatenate([ARRAYS["ties"], [np.nan, -1.0, 6.5]]), 0.0, 6.0, 6),  # edges on the values, NaN, outside
    (np.array([]), 0.0, 1.0, 3),
]


@pytest.mark.parametrize("values, low, high, bins", HISTOGRAMS)
def test_histogram_is_numpys(values, low, high, bins):
    counts, left_out = sampling.histogram(values, low, high, bins)
    theirs, edges = np.histogram(values[~np.isnan(values)], bins=bins, range=(low, high))
    assert counts.dtype == np.uint64
    np.testing.assert_array_equal(counts, theirs)
    assert left_out == values.size - theirs.sum()
    np.testing.assert_array_equal(bits(sampling.histogram_edges(low, high, bins)), bits(edges))


@pytest.mark.parametrize("confidence", [0.5, 0.9, 0.99])
def test_mean_interval_is_mean_and_z_standard_errors(confidence):
    a = ARRAYS["lognormal"]
    z = NormalDist().inv_cdf(1 - (1 - confidence) / 2)
    half = z * np.std(a, ddof=1) / math.sqrt(a.size)
    low, high = sampling.mean_interval(a, confidence)
    assert low == pytest.approx(a.mean() - half, rel=1e-13) and high == pytest.approx(a.mean() + half, rel=1e-13)


def binomial_ranks(n, p, confidence):
    """The interval's 1-based ranks and coverage, from exact binomial sums."""
    p, alpha = Fraction(p), 1 - Fraction(confidence)
    cdf, total = [], Fraction(0)
    for k in range(n + 1):
        total += math.comb(n, k) * p**k * (1 - p) ** (n - k)
        cdf.append(total)
    lo = next(k for k in range(n + 1) if cdf[k] >= alpha / 2)
    hi = 1 + next(k for k in range(n + 1) if cdf[k] >= 1 - alpha / 2)
    return lo, hi, float(cdf[hi - 1] - (cdf[lo - 1] if lo >= 1 else 0))


@pytest.mark.parametrize("p, confidence", [(0.5, 0.9), (0.05, 0.8), (0.9, 0.95), (0.5, 0.5)])
def test_quantile_interval_is_two_order_statistics(p, confidence):
    a = ARRAYS["normal"][:200]
    lo, hi, coverage = binomial_ranks(a.size, p, confidence)
    got = sampling.quantile_interval(a, p, confidence)
    x = np.sort(a)
    assert (got.low, got.high) == (x[lo - 1], x[hi - 1])
    assert got.coverage == pytest.approx(coverage, rel=1e-12)


def average_ranks(a):
    order = np.argsort(a, kind="stable")
    ranks = np.empty(a.size)
    ranks[order] = np.arange(1, a.size + 1)
    for v in np.unique(a):  # ties share their average rank
        ranks[a == v] = ranks[a == v].mean()
    return ranks


def test_rank_correlation_is_the_correlation_of_ranks():
    x = ARRAYS["ties"]
    y = x * 0.5 + rng.integers(0, 5, x.size)
    expected = np.corrcoef(average_ranks(x), average_ranks(y))[0, 1]
    assert sampling.rank_correlation(x, y) == pytest.approx(expected, rel=1e-13)


def test_normal_quantile_is_the_inverse_distribution_function():
    p = np.concatenate([np.logspace(-300, -1, 200), np.linspace(0.01, 0.99, 99), 1 - np.logspace(-15, -1, 50)])
    ours = sampling.normal_quantile(p)
    theirs = np.array([NormalDist().inv_cdf(float(q)) for q in p])
    np.testing.assert_allclose(ours, theirs, rtol=1e-14)
    assert sampling.normal_quantile(0.5) == 0.0
    assert sampling.normal_quantile(0.0) == -math.inf and sampling.normal_quantile(1.0) == math.inf


# The documented results that are not errors: NaN or infinities, as in C
# (quantiles of no values raise, as numpy.quantile's: test_errors).
def test_results_that_say_too_few_or_nan():
    assert math.isnan(sampling.quantiles([1.0, np.nan], 0.5))
    assert sampling.quantiles([2.0, 1.0], [0.0, -0.0, 1.0]).tolist() == [1.0, 1.0, 2.0]  # the domain's ends
    assert sampling.mean_interval([4.0], 0.9) == (-math.inf, math.inf)
    assert all(math.isnan(v) for v in sampling.mean_interval([1.0, np.nan], 0.9))
    assert sampling.quantile_interval([1.0], 0.99, 0.95) == (1.0, math.inf, pytest.approx(0.99))
    assert all(math.isnan(v) for v in sampling.quantile_interval([1.0, np.nan, 2.0], 0.5, 0.9))
    assert math.isnan(sampling.rank_correlation([1.0, 1.0, 1.0], [1.0, 2.0, 3.0]))
