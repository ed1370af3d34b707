"""Bad input raises the documented exception, naming the argument, its domain
and the value it got ("confidence must be in (0, 1), got 95", with the C
library's code name where it refuses the same value), and memory that
cannot be had is a MemoryError, never a crash."""
import os
import resource
import subprocess
import sys

import numpy as np
import pytest

import sampling
from conftest import refused

s = sampling.State(1)
x = sampling.Simulations(1, 10).input(0)
identity = lambda sims: np.zeros(sims.n)  # noqa: E731
INT = "[-2**31, 2**31 - 1]"

# (what, call, exception, its message or the words of it that the case is about)
CASES = [
    # States, seeds and steps: 64-bit ints.
    ("negative seed", lambda: sampling.State(-1), ValueError, "seed must be an int in [0, 2**64 - 1], got -1"),
    ("seed past 64 bits", lambda: sampling.State(2**64), ValueError,
     "seed must be an int in [0, 2**64 - 1], got 18446744073709551616"),
    ("float seed", lambda: sampling.State(1.5), TypeError, "seed must be an int, not float, got 1.5"),
    ("state set negative", lambda: setattr(s, "state", -1), ValueError,
     "state must be an int in [0, 2**64 - 1], got -1"),
    ("negative jump", lambda: s.jump(-1), ValueError, "steps must be an int in [0, 2**64 - 1], got -1"),
    # A fill's size and threads, and a sampler's parameters.
    ("negative size", lambda: s.normal(0, 1, size=-1), ValueError, "size must be an int in [0, 2**31 - 1], got -1"),
    ("size past int", lambda: s.normal(0, 1, size=2**31), ValueError,
     "size must be an int in [0, 2**31 - 1], got 2147483648"),
    ("float size", lambda: s.normal(0, 1, size=10.0), TypeError, "size must be an int, not float, got 10.0"),
    ("parameter past a double", lambda: s.poisson(10**400), OverflowError,
     "mean must be within a double's range (at most about 1.8e308 in magnitude), got an int of 1329 bits"),
    ("fill's parameter past a double", lambda: s.normal(0, -10**400, size=3), OverflowError,
     "sigma must be within a double's range"),
    ("string parameter", lambda: s.normal("0", 1), TypeError, "mean must be a real number, not str, got '0'"),
    ("threads past int", lambda: s.poisson(3, size=5, threads=2**40), ValueError,
     "threads must be an int in %s, got 1099511627776" % INT),
    ("threads below int", lambda: s.poisson(3, threads=-2**31 - 1), ValueError,
     "threads must be an int in %s, got -2147483649" % INT),
    ("float threads", lambda: s.poisson(3, size=5, threads=2.0), TypeError,
     "threads must be an int, not float, got 2.0"),
    ("discrete's threads past int", lambda: s.discrete([1.0], [1.0], size=2, threads=2**31), ValueError,
     "threads must be an int in %s, got 2147483648" % INT),
    ("discrete of no values", lambda: s.discrete([], []), ValueError,
     "values must be an array of 1 to 2**31 - 1 elements, got 0 elements"),
    ("discrete's weights of another length", lambda: s.discrete([1.0], [0.5, 0.5]), ValueError,
     "weights must be an array of as many elements as values (1), got 2 elements"),
    # Simulations and their Inputs.
    ("simulations past the seed's last", lambda: sampling.Simulations(1, 10, first=2**32 - 5), ValueError,
     "n must be at most 2**32 - first = 5, got 10 (SAMPLING_ERROR_RANGE)"),
    ("first past the seed's last", lambda: sampling.Simulations(1, 0, first=2**32 + 1), ValueError,
     "first must be an int in [0, 2**32], got 4294967297 (SAMPLING_ERROR_RANGE)"),
    ("negative simulations", lambda: sampling.Simulations(1, -1), ValueError,
     "n must be an int in [0, 2**31 - 1], got -1"),
    ("Simulations' threads past int", lambda: sampling.Simulations(1, 3, threads=2**31), ValueError,
     "threads must be an int in %s, got 2147483648" % INT),
    ("label past the last", lambda: sampling.Simulations(1, 3).input(4096), ValueError,
     "label must be an int in [0, 4095], got 4096 (SAMPLING_ERROR_LABEL)"),
    ("negative label", lambda: sampling.Simulations(1, 3).input(-1), ValueError,
     "label must be an int in [0, 4095], got -1"),
    ("float label", lambda: sampling.Simulations(1, 3).input(1.0), TypeError,
     "label must be an int, not float, got 1.0"),
    ("mask not boolean", lambda: x.to(1, 2, where=np.ones(10)), TypeError,
     "where must be a boolean array of 10 elements (one a state), got an array of dtype float64"),
    ("mask of another size", lambda: x.to(1, 2, where=np.ones(9, dtype=bool)), ValueError,
     "where must be a boolean array of 10 elements (one a state), got an array of 9 elements"),
    ("parameters of another length", lambda: x.normal(np.zeros(9), 1.0), ValueError,
     "mean must be a number or an array of 10 (one a state), got an array of 9"),
    ("Inputs parameter past a double", lambda: x.poisson(10**400), OverflowError,
     "mean must be within a double's range"),
    # Quantiles refuse as numpy.quantile does; the intervals as the C library.
    ("a percent for a probability", lambda: sampling.quantiles([1.0, 2.0], [50]), ValueError,
     "probabilities[0] must be in [0, 1], got 50.0"),
    ("a percent for one probability", lambda: sampling.quantiles([1.0, 2.0], 50), ValueError,
     "probabilities must be in [0, 1], got 50"),
    ("a NaN probability", lambda: sampling.quantiles([1.0, 2.0], [0.5, np.nan]), ValueError,
     "probabilities[1] must be in [0, 1], got nan"),
    ("a negative probability in 2-D", lambda: sampling.quantiles([1.0, 2.0], [[0.5, 0.1], [-0.0, -1e-300]]),
     ValueError, "probabilities.flat[3] must be in [0, 1], got -1e-300"),
    ("quantiles of nothing", lambda: sampling.quantiles([], [0.5]), ValueError,
     "values must be an array of 1 to 2**31 - 1 elements, got 0 elements"),
    ("strings", lambda: sampling.quantiles(["a", "b"], 0.5), TypeError,
     "values must be an array of real numbers, got an array of dtype <U1"),
    ("complex", lambda: sampling.mean(np.ones(3, dtype=complex)), TypeError,
     "values must be an array of real numbers, got an array of dtype complex128"),
    ("interval of nothing", lambda: sampling.mean_interval([], 0.9), ValueError,
     "values must be an array of 1 to 2**31 - 1 elements, got 0 elements (SAMPLING_ERROR_COUNT)"),
    ("confidence of 1", lambda: sampling.mean_interval([1.0, 2.0], 1.0), ValueError,
     "confidence must be in (0, 1), got 1.0 (SAMPLING_ERROR_RANGE)"),
    ("a percent for a confidence", lambda: sampling.quantile_interval([1.0, 2.0], 0.5, confidence=95),
     ValueError, "confidence must be in (0, 1), got 95 (SAMPLING_ERROR_RANGE)"),
    ("p above 1", lambda: sampling.quantile_interval([1.0, 2.0], 1.5, 0.9), ValueError,
     "p must be in [0, 1], got 1.5 (SAMPLING_ERROR_RANGE)"),
    ("NaN p", lambda: sampling.quantile_interval([1.0, 2.0], float("nan")), ValueError,
     "p must be in [0, 1], got nan (SAMPLING_ERROR_RANGE)"),
    ("quantile interval of nothing", lambda: sampling.quantile_interval([], 0.5), ValueError,
     "values must be an array of 1 to 2**31 - 1 elements, got 0 elements (SAMPLING_ERROR_COUNT)"),
    ("confidence past a double", lambda: sampling.mean_interval([1.0, 2.0], 10**400), OverflowError,
     "confidence must be within a double's range"),
    ("p past a double", lambda: sampling.quantile_interval([1.0, 2.0], 10**400, 0.9), OverflowError,
     "p must be within a double's range"),
    ("interval's confidence past a double", lambda: sampling.quantile_interval([1.0, 2.0], 0.5, -10**400),
     OverflowError, "confidence must be within a double's range"),
    ("unequal lengths", lambda: sampling.rank_correlation([1.0, 2.0], [1.0]), ValueError,
     "y must be an array of as many elements as x (2), got 1 element"),
    ("normal quantile of strings", lambda: sampling.normal_quantile("0.5"), TypeError,
     "p must be an array of real numbers, got an array of dtype <U3"),
    # Histograms: bins and bounds, the same for the edges.
    ("no bins", lambda: sampling.histogram([1.0], 0, 1, 0), ValueError,
     "bins must be an int in [1, 2**31 - 1], got 0 (SAMPLING_ERROR_COUNT)"),
    ("reversed bounds", lambda: sampling.histogram([1.0], 1, 0, 4), ValueError,
     "low and high must be finite with low < high and high - low finite, got low = 1, high = 0 "
     "(SAMPLING_ERROR_BOUNDS)"),
    ("infinite bound", lambda: sampling.histogram([1.0], 0, np.inf, 4), ValueError,
     "got low = 0, high = inf (SAMPLING_ERROR_BOUNDS)"),
    ("edges of reversed bounds", lambda: sampling.histogram_edges(1.0, 0.0, 4), ValueError,
     "got low = 1.0, high = 0.0 (SAMPLING_ERROR_BOUNDS)"),
    ("edges of a span past a double", lambda: sampling.histogram_edges(-1e308, 1e308, 4), ValueError,
     "high - low finite, got low = -1e+308, high = 1e+308"),
    ("edges of no bins", lambda: sampling.histogram_edges(0, 1, -1), ValueError,
     "bins must be an int in [1, 2**31 - 1], got -1 (SAMPLING_ERROR_COUNT)"),
    ("bins past int", lambda: sampling.histogram([1.0], 0, 1, 2**31), ValueError,
     "bins must be an int in [1, 2**31 - 1], got 2147483648"),
    ("edges' bins past int", lambda: sampling.histogram_edges(0, 1, 2**70), ValueError,
     "bins must be an int in [1, 2**31 - 1], got 1180591620717411303424"),
    ("float bins", lambda: sampling.histogram_edges(0, 1, 4.0), TypeError, "bins must be an int, not float, got 4.0"),
    ("bound past a double", lambda: sampling.histogram([1.0], -10**400, 1, 4), OverflowError,
     "low must be within a double's range"),
    ("edges' bound past a double", lambda: sampling.histogram_edges(0, 10**400, 4), OverflowError,
     "high must be within a double's range"),
    # sobol: its counts, its threads and what the model returns.
    ("no factors", lambda: sampling.sobol(identity, 0, 10, 1), ValueError,
     "factors must be an int in [1, 4096], got 0 (SAMPLING_ERROR_COUNT)"),
    ("factors past the labels", lambda: sampling.sobol(identity, 4097, 10, 1), ValueError,
     "factors must be an int in [1, 4096], got 4097 (SAMPLING_ERROR_COUNT)"),
    ("float factors", lambda: sampling.sobol(identity, 1.5, 10, 1), TypeError,
     "factors must be an int, not float, got 1.5"),
    ("one row", lambda: sampling.sobol(identity, 1, 1, 1), ValueError,
     "n must be an int in [2, 2**31 - 1], got 1 (SAMPLING_ERROR_COUNT)"),
    ("sobol's n past int", lambda: sampling.sobol(identity, 1, 2**31, 1), ValueError,
     "n must be an int in [2, 2**31 - 1], got 2147483648"),
    ("sobol's seed past 64 bits", lambda: sampling.sobol(identity, 1, 10, 2**64), ValueError,
     "seed must be an int in [0, 2**64 - 1], got 18446744073709551616"),
    ("sobol's threads past int", lambda: sampling.sobol(identity, 1, 10, 1, threads=2**31), ValueError,
     "threads must be an int in %s, got 2147483648" % INT),
    ("model of the wrong shape", lambda: sampling.sobol(lambda sims: np.zeros(3), 1, 10, 1), ValueError,
     "the model's outcomes must be an array of shape (10,), got an array of shape (3,)"),
    ("model of complex outcomes", lambda: sampling.sobol(lambda sims: np.zeros(sims.n, complex), 1, 10, 1),
     TypeError, "the model's outcomes must be an array of real numbers, got an array of dtype complex128"),
    ("factors past int", lambda: sampling._sampling.sobol_indices(np.zeros((10, 3)), 2**40), ValueError,
     "factors must be an int in [1, 4096], got 1099511627776"),
    ("rows of the wrong width", lambda: sampling._sampling.sobol_indices(np.zeros((10, 4)), 1), ValueError,
     "rows must be a 2-d array of factors + 2 = 3 columns, got an array of shape (10, 4)"),
]


@pytest.mark.parametrize("what, call, exception, words", CASES, ids=[c[0] for c in CASES])
def test_bad_input_raises(what, call, exception, words):
    refused(call, exception, words)


def test_a_refused_call_leaves_the_state():
    t = sampling.State(7)
    with pytest.raises(ValueError):
        t.gamma(2.0, size=-3)
    assert t.state == 7


# Each runs in a child process whose address space is limited to 1 GB, so
# that an allocation of 16 GB fails: a MemoryError there, not a crash.
TOO_LARGE = {
    "a fill's array": "sampling.State(1).normal(0, 1, size=2**31 - 1)",
    "a label's states": "sampling.Simulations(1, 2**31 - 1).input(0)",
    "a design's outcomes": "sampling.sobol(lambda sims: sims.input(0).unit_uniform(), 4095, 2**20, 1)",
    "a histogram's edges": "sampling.histogram_edges(0.0, 1.0, 2**31 - 1)",
    "a histogram's counts": "sampling.histogram([1.0], 0.0, 1.0, 2**31 - 1)",
}


def limit_memory():
    resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))


@pytest.mark.parametrize("what", TOO_LARGE)
def test_memory_that_cannot_be_had_is_a_memory_error(what):
    code = "import sampling\ntry:\n    %s\nexcept MemoryError as e:\n    print('MemoryError', e)\n" % TOO_LARGE[what]
    child = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, preexec_fn=limit_memory,
                           env=dict(os.environ, OPENBLAS_NUM_THREADS="1"), timeout=120)
    assert child.returncode == 0, child.stderr
    assert child.stdout.startswith("MemoryError"), child.stdout + child.stderr
