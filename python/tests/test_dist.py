"""sampling.dist against the C library: every family's cdf, sf, ppf, pdf, mean and
variance are the bits of the C functions (dist_cdf, ...) through the scalar and
the array paths on any thread count, its draws are State's, bad parameters are
refused by name, and the values agree with scipy.stats."""
import gc
import math
import time

import numpy as np
import pytest

import sampling
import test_draws
import test_interrupt
from conftest import bits, digest
from test_draws import DISCRETE, piece_ends

D = sampling.dist
SEED = 2026
METALOG = ([0.1, 0.5, 0.9], [2.0, 3.0, 5.5])

# Every family: test_draws' cases, which reach the draws' branches (a
# gamma below 1, the counts both sides of their methods' switch), and
# discrete, Student's t without a mean and without a variance, and the
# metalog unbounded and bounded.
CASES = [
    *test_draws.CASES,
    ("discrete", DISCRETE),
    ("student_t", (1.0,)),
    ("student_t", (2.0,)),
    ("metalog", METALOG),
    ("metalog", (*METALOG, (0.0, None))),
    ("metalog", (*METALOG, (1.0, 8.0))),
]
IDS = ["%s%s" % case for case in CASES]
MASS = {"bernoulli", "poisson", "binomial", "discrete"}  # DiscreteDistributions, with pmf


def make(name, args):
    return getattr(D, name)(*args)


def reference_params(name, args):
    """The parameters as c_reference's dist command reads them."""
    if name == "discrete":
        return (len(args[0]), *args[0], *args[1])
    if name == "metalog":
        p, values, bounds = (*args, (None, None))[:3]
        low = -math.inf if bounds[0] is None else bounds[0]
        high = math.inf if bounds[1] is None else bounds[1]
        return (len(p), *p, *values, low, high)
    return args


# Points off, at and inside every support: its ends, the infinities and
# NaN, the probabilities ppf reads, and the case's own quantiles.
COMMON_POINTS = [-math.inf, -1e300, -3.0, -1.0, -0.5, -0.0, 0.0, 5e-324, 1e-300, 1e-10, 0.01, 0.3, 0.5, 0.9,
                 1 - 2**-53, 1.0, 1.5, 2.0, 3.0, 7.0, 10.0, 1e300, math.inf, math.nan]


def points(d):
    q = d.ppf(np.array([1e-6, 0.01, 0.25, 0.5, 0.75, 0.99, 1 - 1e-6]), threads=1)
    return COMMON_POINTS + [float(x) for x in q] + [float(x) + 0.5 for x in q]


def test_every_family_has_a_case():
    assert sorted(set(name for name, _ in CASES)) == sorted(D.FAMILIES)
    for name in D.FAMILIES:
        assert callable(getattr(D, name))


@pytest.mark.parametrize("name, args", CASES, ids=IDS)
def test_evaluations_are_the_c_functions(c_reference, name, args):
    d = make(name, args)
    x = points(d)
    params = map(repr, reference_params(name, args))
    *lines, moments = c_reference("dist", name, len(x), *map(float.hex, x), *params)
    expected = np.array(lines).T  # cdf, sf, quantile, pdf at each point
    methods = ["cdf", "sf", "ppf", "pdf"]
    for method, want in zip(methods, expected):
        got = getattr(d, method)(np.array(x), threads=1)
        np.testing.assert_array_equal(bits(got), want, err_msg=method)
        one_by_one = [getattr(d, method)(v) for v in x]
        assert all(type(y) is float for y in one_by_one)
        np.testing.assert_array_equal(bits(one_by_one), want, err_msg=method + " of floats")
    np.testing.assert_array_equal(bits(d.quantile(x)), expected[2])
    if name in MASS:
        assert isinstance(d, D.DiscreteDistribution)
        np.testing.assert_array_equal(bits(d.pmf(x)), expected[3])
    else:
        assert not hasattr(d, "pmf")
    np.testing.assert_array_equal(bits([d.mean(), d.var()]), moments)
    assert bits(d.std()) == bits(math.sqrt(d.var()) if not math.isnan(d.var()) else math.nan)


def enough_points(d):
    """How many points make the array forms take helpers: a ppf's work on one
    thread of 50 ms (helpers from 0.4 ms), at least 10 of their blocks of 1024
    points; from the time of 2000 points (it sizes the case, nothing is timed)."""
    start = time.perf_counter()
    d.ppf(np.linspace(0.0, 1.0, 2000), threads=1)
    each = (time.perf_counter() - start) / 2000
    return int(min(max(0.05 / max(each, 1e-9), 10_240), 300_000))


# 1, 3 and every CPU give the bits of the scalar function at each point.
@pytest.mark.parametrize("name, args", CASES, ids=IDS)
def test_threads_give_the_same_bits(name, args):
    d = make(name, args)
    q = np.linspace(0.0, 1.0, enough_points(d) // 3)
    x = np.concatenate([q, d.ppf(q, threads=1), d.ppf(q, threads=1) * 1.01])
    for method in ("cdf", "sf", "ppf", "pdf"):
        one = getattr(d, method)(x, threads=1)
        for threads in (3, 0):
            got = getattr(d, method)(x, threads=threads)
            np.testing.assert_array_equal(bits(got), bits(one), err_msg=method)
        sparse = x[::997]
        np.testing.assert_array_equal(bits([getattr(d, method)(v) for v in sparse]), bits(one[::997]))


# An array's result has its shape; a float, an int, a NumPy scalar and a
# 0-d array give a float; any layout and real dtype is read by element.
SHAPES = [
    ("float", 0.25, float),
    ("int", 1, float),
    ("bool", True, float),
    ("numpy float32", np.float32(0.25), float),
    ("0-d array", np.array(0.25), float),
    ("list", [0.25, 0.5, 1.0], (3,)),
    ("2-D", np.arange(6.0).reshape(2, 3) / 6, (2, 3)),
    ("Fortran order", np.asfortranarray(np.arange(12.0).reshape(3, 4) / 12), (3, 4)),
    ("strided", (np.arange(20.0) / 20)[::3], (7,)),
    ("int array", np.arange(4, dtype=np.int16), (4,)),
    ("empty", np.zeros((2, 0)), (2, 0)),
]


@pytest.mark.parametrize("what, x, shape", SHAPES, ids=[s[0] for s in SHAPES])
def test_results_have_the_arguments_shape(what, x, shape):
    d = D.gamma(1.5)
    for method in ("cdf", "sf", "ppf", "pdf"):
        got = getattr(d, method)(x)
        if shape is float:
            assert type(got) is float and bits(got) == bits(getattr(d, method)(float(x)))
            continue
        assert isinstance(got, np.ndarray) and got.dtype == np.float64 and got.shape == shape
        want = [getattr(d, method)(float(v)) for v in np.asarray(x).ravel()]
        np.testing.assert_array_equal(bits(got.ravel()), bits(want))


DRAWN = [(name, args) for name, args in CASES if name != "metalog"]


@pytest.mark.parametrize("threads", [1, 0])
@pytest.mark.parametrize("name, args", DRAWN, ids=["%s%s" % case for case in DRAWN])
def test_draws_are_the_state_methods(name, args, threads):
    d = make(name, args)
    for n in (600_000, *[end + 1 for end in piece_ends()]):
        ours, theirs = sampling.State(SEED), sampling.State(SEED)
        a = d.sample(ours, size=n, threads=threads)
        b = getattr(theirs, name)(*args, size=n, threads=threads)
        assert a.dtype == np.float64 and a.shape == (n,)
        assert (ours.state, digest(a)) == (theirs.state, digest(b))
    ours, theirs = sampling.State(SEED), sampling.State(SEED)
    draws = [d.sample(ours) for _ in range(50)]
    assert all(type(x) is float for x in draws)
    assert draws == [getattr(theirs, name)(*args) for _ in range(50)] and ours.state == theirs.state


@pytest.mark.parametrize("bounds", [None, (0.0, None), (None, 9.0), (1.0, 8.0)])
def test_metalog_draws_its_quantile_at_unit_uniforms(bounds):
    d = D.metalog(*METALOG, bounds=bounds)
    for n in (600_000, piece_ends()[1] + 1):
        ours, uniforms = sampling.State(SEED), sampling.State(SEED)
        a = d.sample(ours, size=n)
        np.testing.assert_array_equal(bits(a), bits(d.ppf(uniforms.unit_uniform(size=n))))
        assert ours.state == uniforms.state
    ours, uniforms = sampling.State(SEED), sampling.State(SEED)
    assert d.sample(ours) == d.ppf(uniforms.unit_uniform()) and ours.state == uniforms.state


def test_metalog_goes_through_its_points():
    for bounds in (None, (0.0, None), (1.0, 8.0)):
        d = D.metalog(*METALOG, bounds=bounds)
        np.testing.assert_allclose(d.ppf(METALOG[0]), METALOG[1], rtol=1e-12)
        np.testing.assert_allclose(d.cdf(METALOG[1]), METALOG[0], rtol=1e-12)


def test_size_zero_draws_nothing():
    s = sampling.State(SEED)
    assert D.poisson(3.0).sample(s, size=0).shape == (0,) and s.state == SEED


def test_discrete_keeps_its_own_arrays():
    values, weights = np.array(DISCRETE[0]), np.array(DISCRETE[1])
    d = D.discrete(values, weights)
    before = d.cdf(values), d.sample(sampling.State(SEED), size=1000)
    values[:] = -1.0
    weights[:] = 0.0
    del values, weights
    gc.collect()
    np.testing.assert_array_equal(bits(d.cdf(DISCRETE[0])), bits(before[0]))
    np.testing.assert_array_equal(bits(d.sample(sampling.State(SEED), size=1000)), bits(before[1]))
    with pytest.raises(ValueError, match="read-only"):
        d.parameters["values"][0] = 5.0


REPRS = [
    (D.normal(0, 1), "normal(mean=0.0, sigma=1.0)"),
    (D.unit_normal(), "unit_normal()"),
    (D.pert(1, 2.5, 4), "pert(low=1.0, mode=2.5, high=4.0)"),
    (D.poisson(3), "poisson(mean=3.0)"),
    (D.discrete([1, 2], [3, 1]), "discrete(values=[1., 2.], weights=[3., 1.])"),
    (D.discrete(np.arange(100.0), np.ones(100)),
     "discrete(values=[ 0.,  1.,  2., ..., 97., 98., 99.], weights=[1., 1., 1., ..., 1., 1., 1.])"),
    (D.metalog([0.1, 0.5, 0.9], [2, 3, 5.5], bounds=(0, None)),
     "metalog(p=[0.1, 0.5, 0.9], values=[2. , 3. , 5.5], bounds=(0.0, None))"),
]


@pytest.mark.parametrize("d, text", REPRS, ids=[text for _, text in REPRS])
def test_repr_names_the_family_and_parameters(d, text):
    assert repr(d) == text
    assert d.family == text.split("(")[0]


def test_parameters_are_the_constructors_arguments():
    assert D.weibull(0.5, 2).parameters == {"shape": 0.5, "scale": 2.0}
    assert D.unit_uniform().parameters == {}


s = sampling.State(1)
normal = D.normal(0.0, 1.0)
RANGE = "(SAMPLING_ERROR_RANGE)"
DOMAIN = "must be in the family's domain, got "

# (what, call, exception, the words of its message that the case is about)
BAD = [
    ("a sigma of 0", lambda: D.normal(0, 0), ValueError,
     "normal: mean, sigma " + DOMAIN + "mean=0.0, sigma=0.0 " + RANGE),
    ("a NaN mean", lambda: D.normal(math.nan, 1), ValueError, "mean=nan, sigma=1.0 " + RANGE),
    ("an infinite mean", lambda: D.lognormal(math.inf, 1), ValueError,
     "lognormal: logmean, logsigma " + DOMAIN),
    ("an empty uniform", lambda: D.uniform(1, 1), ValueError,
     "uniform: start, end " + DOMAIN + "start=1.0, end=1.0"),
    ("a 90% interval reversed", lambda: D.normal_from_90_ci(2, 1), ValueError,
     "normal_from_90_ci: low, high "),
    ("to from 0", lambda: D.to(0, 10), ValueError, "to: low, high " + DOMAIN + "low=0.0, high=10.0"),
    ("a gamma of alpha 0", lambda: D.gamma(0), ValueError, "gamma: alpha " + DOMAIN + "alpha=0.0 " + RANGE),
    ("a negative beta shape", lambda: D.beta(1, -1), ValueError, "beta: a, b " + DOMAIN + "a=1.0, b=-1.0"),
    ("laplace of -2 successes", lambda: D.laplace(-2, 1), ValueError, "laplace: successes, failures "),
    ("a PERT mode above high", lambda: D.pert(0, 5, 1), ValueError, "pert: low, mode, high " + DOMAIN),
    ("a triangle of no width", lambda: D.triangular(1, 1, 1), ValueError, "triangular: low, mode, high "),
    ("a chance above 1", lambda: D.bernoulli(1.5), ValueError, "bernoulli: p " + DOMAIN + "p=1.5 " + RANGE),
    ("a rate of 0", lambda: D.exponential(0), ValueError, "exponential: rate " + DOMAIN + "rate=0.0"),
    ("a Weibull scale of 0", lambda: D.weibull(1, 0), ValueError, "weibull: shape, scale " + DOMAIN),
    ("a negative mean count", lambda: D.poisson(-1), ValueError, "poisson: mean " + DOMAIN + "mean=-1.0"),
    ("half a trial", lambda: D.binomial(2.5, 0.5), ValueError,
     "binomial: trials, p " + DOMAIN + "trials=2.5"),
    ("dof 0", lambda: D.student_t(0), ValueError, "student_t: dof " + DOMAIN + "dof=0.0 " + RANGE),
    ("a negative weight", lambda: D.discrete([1, 2], [1, -1]), ValueError,
     "discrete: values, weights " + DOMAIN + "values=[1., 2.], weights=[ 1., -1.] " + RANGE),
    ("no weight", lambda: D.discrete([1, 2], [0, 0]), ValueError, "discrete: values, weights " + DOMAIN),
    ("an infinite value", lambda: D.discrete([1, math.inf], [1, 1]), ValueError,
     "discrete: values, weights "),
    ("no values", lambda: D.discrete([], []), ValueError,
     "values must be an array of 1 to 2**31 - 1 elements, got 0 elements"),
    ("weights of another length", lambda: D.discrete([1.0], [0.5, 0.5]), ValueError,
     "weights must be an array of as many elements as values (1), got 2 elements"),
    ("complex values", lambda: D.discrete([1j], [1]), TypeError, "values must be an array of real numbers"),
    ("a string parameter", lambda: D.normal("0", 1), TypeError,
     "mean must be a real number, not str, got '0'"),
    ("a parameter past a double", lambda: D.poisson(10**400), OverflowError,
     "mean must be within a double's range (at most about 1.8e308 in magnitude), got an int of 1329 bits"),
    ("one metalog point", lambda: D.metalog([0.5], [1.0]), ValueError,
     "metalog: p, values, bounds must be points a metalog fits, got 1 point (p=[0.5], values=[1.], "
     "bounds=None): k is outside 2 .. 16 (SAMPLING_ERROR_COUNT)"),
    ("17 metalog points", lambda: D.metalog(np.linspace(0.01, 0.99, 17), np.arange(17.0)), ValueError,
     "k is outside 2 .. 16 (SAMPLING_ERROR_COUNT)"),
    ("metalog values decreasing", lambda: D.metalog([0.1, 0.5], [2.0, 1.0]), ValueError,
     "the probabilities and values are not finite and strictly increasing"),
    ("a metalog p of 1", lambda: D.metalog([0.5, 1.0], [1.0, 2.0]), ValueError, RANGE),
    ("a metalog value on its bound", lambda: D.metalog([0.1, 0.5], [0.0, 1.0], bounds=(0, None)), ValueError,
     "a value is not strictly inside (low, high) " + RANGE),
    ("metalog bounds reversed", lambda: D.metalog([0.1, 0.5], [1.0, 2.0], bounds=(5, 0)), ValueError,
     "the bounds are not low < high"),
    ("a metalog that decreases", lambda: D.metalog([0.1, 0.5, 0.9], [0.0, 10.0, 10.001]), ValueError,
     "the fitted quantile function decreases somewhere"),
    ("metalog points of two lengths", lambda: D.metalog([0.1, 0.5], [1.0]), ValueError,
     "values must be an array of as many elements as p (2), got 1 element"),
    ("metalog bounds of one number", lambda: D.metalog([0.1, 0.5], [1.0, 2.0], bounds=3), TypeError,
     "bounds must be None or a pair (low, high), each a real number or None, got 3"),
    ("a metalog bound of text", lambda: D.metalog([0.1, 0.5], [1.0, 2.0], bounds=("a", None)), TypeError,
     "bounds[0] must be a real number, not str"),
    # The evaluations' arguments and the draws' size, threads and state.
    ("a string x", lambda: normal.cdf("a"), TypeError,
     "x must be an array of real numbers, got an array of dtype <U1"),
    ("complex q", lambda: normal.ppf([1j]), TypeError,
     "q must be an array of real numbers, got an array of dtype"),
    ("threads past int", lambda: normal.pdf([1.0], threads=2**40), ValueError,
     "threads must be an int in [-2**31, 2**31 - 1], got 1099511627776"),
    ("float threads", lambda: normal.sf(1.0, threads=2.0), TypeError,
     "threads must be an int, not float, got 2.0"),
    ("threads by position", lambda: normal.sf(1.0, 2), TypeError, "incompatible function arguments"),
    ("negative size", lambda: normal.sample(s, size=-1), ValueError,
     "size must be an int in [0, 2**31 - 1], got -1"),
    ("float size", lambda: normal.sample(s, size=10.0), TypeError,
     "size must be an int, not float, got 10.0"),
    ("sample's threads past int", lambda: normal.sample(s, 5, threads=2**31), ValueError,
     "threads must be an int in"),
    ("a state that is no State", lambda: normal.sample(12345), TypeError, "incompatible function arguments"),
    ("a distribution made directly", lambda: D.Distribution(), TypeError, "No constructor defined"),
]


@pytest.mark.parametrize("what, call, exception, message", BAD, ids=[case[0] for case in BAD])
def test_bad_input_is_refused_by_name(what, call, exception, message):
    state = s.state
    with pytest.raises(exception) as raised:
        call()
    assert message in str(raised.value)
    assert s.state == state


def test_results_outside_the_domain_are_nan_as_in_c():
    d = D.normal(1.0, 2.0)
    assert [math.isnan(y) for y in (d.ppf(-0.1), d.ppf(1.5), d.ppf(math.nan), d.cdf(math.nan))] == [True] * 4
    assert D.student_t(1.0).mean() != D.student_t(1.0).mean() and D.student_t(2.0).var() == math.inf


# Ctrl-C stops a long evaluation or draw, through test_interrupt's child: a
# discrete cdf sums a million weights for each of a million points, and a
# draw scans them.
LONG_CALLS = {
    "a distribution's cdf": "sampling.dist.discrete(values, weights).cdf(values)",
    "a distribution's draw": "sampling.dist.discrete(values, spread).sample(s, size=10**7, threads=1)",
}


@pytest.mark.parametrize("what", LONG_CALLS)
def test_ctrl_c_stops_a_long_call(monkeypatch, what):
    monkeypatch.setitem(test_interrupt.LONG_CALLS, what, LONG_CALLS[what])
    test_interrupt.test_ctrl_c_stops_a_long_call(what)


# ---- Against scipy.stats ------------------------------------------------------------------------

stats = pytest.importorskip("scipy.stats")
Z95 = stats.norm.ppf(0.95)


def scipy_of(name, args):
    """The scipy.stats frozen distribution of the same family and parameters."""
    if name == "unit_uniform":
        return stats.uniform()
    if name == "uniform":
        return stats.uniform(args[0], args[1] - args[0])
    if name == "unit_normal":
        return stats.norm()
    if name == "normal":
        return stats.norm(*args)
    if name == "lognormal":
        return stats.lognorm(args[1], scale=math.exp(args[0]))
    if name == "normal_from_90_ci":
        return stats.norm((args[0] + args[1]) / 2, (args[1] - args[0]) / (2 * Z95))
    if name == "to":
        low, high = map(math.log, args)
        return stats.lognorm((high - low) / (2 * Z95), scale=math.exp((low + high) / 2))
    if name in ("gamma", "beta", "poisson", "bernoulli"):
        return getattr(stats, name)(*args)
    if name == "laplace":
        return stats.beta(args[0] + 1, args[1] + 1)
    if name == "pert":
        low, mode, high = args
        width = high - low
        return stats.beta(1 + 4 * (mode - low) / width, 1 + 4 * (high - mode) / width, loc=low, scale=width)
    if name == "triangular":
        low, mode, high = args
        return stats.triang((mode - low) / (high - low), loc=low, scale=high - low)
    if name == "exponential":
        return stats.expon(scale=1 / args[0])
    if name == "weibull":
        return stats.weibull_min(args[0], scale=args[1])
    if name == "binomial":
        return stats.binom(*args)
    if name == "student_t":
        return stats.t(*args)
    if name == "discrete":
        values, weights = map(np.array, args)
        return stats.rv_discrete(values=(values, weights / weights.sum()))
    raise AssertionError(name)


PROBABILITIES = np.array([0.01, 0.1, 0.5, 0.9, 0.99])
# Where SciPy's own result is less accurate than 1e-12 relative (as mpmath
# at 40 digits or a closed form tells; ours are within 2e-16 there), by
# family or case and method.  Student's t's quantile (SciPy 1.10's stdtrit)
# is off by up to 2e-9: t(2).ppf(0.01) is -6.9645567187558575 where the
# closed form (2p - 1) / sqrt(2p(1 - p)) gives -6.964556734283274, as ours
# does; and its median is 7e-17 for 0.  The Poisson mass at 1000 is off by
# 1.06e-12.
SCIPY_ERROR = {
    "student_t": {"ppf": dict(rtol=1e-8, atol=1e-15)},
    "poisson(1000.0,)": {"pdf": dict(rtol=2e-12)},
}

SCIPY_CASES = [(name, args) for name, args in CASES if name != "metalog"]  # scipy.stats has no metalog


@pytest.mark.parametrize("name, args", SCIPY_CASES, ids=["%s%s" % case for case in SCIPY_CASES])
def test_values_agree_with_scipy(name, args):
    ours, theirs = make(name, args), scipy_of(name, args)
    allowed = {**SCIPY_ERROR.get(name, {}), **SCIPY_ERROR.get("%s%s" % (name, args), {})}

    def agree(method, got, want):
        np.testing.assert_allclose(got, want, **allowed.get(method, dict(rtol=1e-12)), err_msg=method)

    x = theirs.ppf(PROBABILITIES)
    agree("ppf", ours.ppf(PROBABILITIES), x)
    agree("cdf", ours.cdf(x), theirs.cdf(x))
    agree("sf", ours.sf(x), theirs.sf(x))
    agree("pdf", ours.pdf(x), theirs.pmf(x) if name in MASS else theirs.pdf(x))
    # Where a moment is not finite the library says NaN for undefined (the
    # mean of t(1)), where SciPy says inf.
    moments, want = np.array([ours.mean(), ours.var()]), np.array(theirs.stats(moments="mv"), dtype=float)
    finite = np.isfinite(want)
    agree("moments", moments[finite], want[finite])
    assert not np.isfinite(moments[~finite]).any()
