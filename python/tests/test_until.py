"""until on a NumPy model against sample_model_until on the same model in C
(c_reference's two-plan model): the same counts checked, the same count
stopped at, the same outcome bits; and its refusals."""
import numpy as np
import pytest

import sampling
from conftest import bits
from test_inputs import plan_b

SAMPLING_OK, SAMPLING_NOT_PRECISE = 0, 10

# (what, seed, target, start, limit, threads): the mean to +-1% (stops at
# 8000 of seed 2026), the 95th percentile to +-1% (32000), the mean to
# +-500 at 90% from a start that is no power of two, a median too tight to
# be met (checked at 1000, 2000, 4000 and the limit 5000), and one check
# at start == limit.
RUNS = [
    ("mean", 2026, sampling.Precision(0.01, relative=True), 1000, 100_000, 0),
    ("95th percentile", 2026, sampling.Precision(0.01, p=0.95, relative=True), 1000, 100_000, 0),
    ("absolute mean at 90%", 7, sampling.Precision(500.0, confidence=0.9), 700, 60_000, 1),
    ("never met", 2026, sampling.Precision(1e-6, p=0.5, relative=True), 1000, 5000, 0),
    ("start at the limit", 3, sampling.Precision(0.5, p=0.25), 300, 300, 0),
]


def c_until(c_reference, seed, target, start, limit):
    """sample_model_until of c_reference's plan_b: (status, done, outcome bits)."""
    p = "mean" if target.p is None else repr(target.p)
    (status, done), outcomes = c_reference("until", seed, p, repr(target.confidence), repr(target.half_width),
                                           int(target.relative), start, limit)
    return int(status), int(done), outcomes


@pytest.mark.parametrize("what, seed, target, start, limit, threads", RUNS, ids=[r[0] for r in RUNS])
def test_until_stops_where_c_stops_with_its_bits(c_reference, what, seed, target, start, limit, threads):
    ranges = []

    def model(sims):
        ranges.append((sims.first, sims.n))
        return plan_b(sims)

    got = sampling.until(model, seed, target, start, limit, threads=threads)
    status, done, outcomes = c_until(c_reference, seed, target, start, limit)
    assert (len(got.values), got.met) == (done, status == SAMPLING_OK)
    np.testing.assert_array_equal(bits(got.values), outcomes)
    # The model ran each new range once, in order: up to start, 2 start, 4
    # start, ..., capped at limit, the last the count it stopped at.
    ends = [start]
    while ends[-1] < done:
        ends.append(min(2 * ends[-1], limit))
    assert ranges == [(a, b - a) for a, b in zip([0] + ends, ends)]
    if what == "never met":
        assert (status, done) == (SAMPLING_NOT_PRECISE, limit)


def refuse(sims):
    raise AssertionError("the model ran although the arguments are refused")


MEAN = sampling.Precision(1.0)

# (what, arguments of until other than these, exception, words of its
# message): each is refused before the model runs.
GOOD = dict(seed=1, target=MEAN, start=10, limit=100, threads=0)
BAD_ARGUMENTS = [
    ("start 0", dict(start=0), ValueError, "start must be in [1, limit], got 0 with limit 100"),
    ("negative start", dict(start=-5), ValueError, "start must be in [1, limit], got -5"),
    ("start past the limit", dict(start=200), ValueError, "got 200 with limit 100 (SAMPLING_ERROR_COUNT)"),
    ("negative limit", dict(start=1, limit=-1), ValueError, "limit must be an int in [0, 2**31 - 1], got -1"),
    ("limit past int", dict(limit=2**31), ValueError, "limit must be an int"),
    ("float start", dict(start=10.0), TypeError, "start must be an int, not float"),
    ("p above 1", dict(target=sampling.Precision(1.0, p=1.5)), ValueError,
     "p must be in [0, 1], got 1.5 (SAMPLING_ERROR_RANGE)"),
    ("p NaN", dict(target=sampling.Precision(1.0, p=float("nan"))), ValueError,
     "p must be in [0, 1], got nan"),
    ("confidence 1", dict(target=sampling.Precision(1.0, confidence=1.0)), ValueError,
     "confidence must be in (0, 1), got 1.0"),
    ("half_width 0", dict(target=sampling.Precision(0.0)), ValueError, "half_width must be above 0, got 0.0"),
    ("half_width NaN", dict(target=sampling.Precision(float("nan"), p=0.5)), ValueError,
     "half_width must be above 0, got nan"),
    ("string half_width", dict(target=sampling.Precision("1")), TypeError,
     "half_width must be a real number"),
    ("relative not a bool", dict(target=sampling.Precision(1.0, relative="yes")), TypeError,
     "relative must be a bool, not str, got 'yes'"),
    ("target not a Precision", dict(target=(1.0, None, 0.95, False)), TypeError,
     "target must be a sampling.Precision, not tuple"),
    ("negative seed", dict(seed=-1), ValueError, "seed must be an int in [0, 2**64 - 1], got -1"),
    ("threads past int", dict(threads=2**31), ValueError, "threads must be an int in [-2**31, 2**31 - 1]"),
]


@pytest.mark.parametrize("what, arguments, exception, words", BAD_ARGUMENTS,
                         ids=[c[0] for c in BAD_ARGUMENTS])
def test_bad_arguments_are_refused_before_the_model_runs(what, arguments, exception, words):
    with pytest.raises(exception) as raised:
        sampling.until(refuse, **dict(GOOD, **arguments))
    assert words in str(raised.value)


def outcome_at(index, value):
    """plan_b with `value` as the outcome of simulation `index`."""
    def model(sims):
        cost = plan_b(sims)
        if sims.first <= index < sims.first + sims.n:
            cost[index - sims.first] = value
        return cost

    return model


class Raised(Exception):
    pass


def raises(sims):
    raise Raised("the model's own")


# (what, model, target, exception, words): what ends a run once it has
# begun.  A NaN in the second range is found at the check of 2000 (start
# 1000), for the mean as for a quantile, and so is an infinity for the mean,
# whose spread is then not finite.
FAILED_RUNS = [
    ("NaN, the mean", outcome_at(1500, np.nan), MEAN, ValueError,
     "the outcomes of the first 2000 simulations"),
    ("NaN, a quantile", outcome_at(1500, np.nan), sampling.Precision(1.0, p=0.9), ValueError,
     "the first 2000 simulations: a NaN in the data, or a mean or spread not finite (SAMPLING_ERROR_NAN)"),
    ("infinity, the mean", outcome_at(1500, np.inf), MEAN, ValueError, "the first 2000 simulations"),
    ("outcomes of the wrong shape", lambda sims: np.zeros((sims.n, 1)), MEAN, ValueError,
     "the model returned an array of shape (1000, 1), not (1000,)"),
    ("outcomes that are not numbers", lambda sims: ["a"] * sims.n, MEAN, TypeError, "real numbers"),
    ("the model raises", raises, MEAN, Raised, "the model's own"),
    ("a label past the last", lambda sims: sims.input(4096).unit_uniform(), MEAN, ValueError,
     "SAMPLING_ERROR_LABEL"),
]


@pytest.mark.parametrize("what, model, target, exception, words", FAILED_RUNS,
                         ids=[c[0] for c in FAILED_RUNS])
def test_a_failed_run_raises(what, model, target, exception, words):
    with pytest.raises(exception) as raised:
        sampling.until(model, 2026, target, 1000, 100_000)
    assert words in str(raised.value)


def test_an_infinity_is_no_nan_for_a_quantile():
    # The order statistics take it as it is, as sample_model_until does.
    median = sampling.Precision(0.05, p=0.5, relative=True)
    got = sampling.until(outcome_at(10, np.inf), 2026, median, 1000, 100_000)
    assert got.met and np.isinf(got.values[10])
