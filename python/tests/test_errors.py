"""Bad input raises the documented exception with the library's reason, and
memory that cannot be had is a MemoryError, never a crash."""
import os
import resource
import subprocess
import sys

import numpy as np
import pytest

import sampling

s = sampling.State(1)
x = sampling.Simulations(1, 10).input(0)
identity = lambda sims: np.zeros(sims.n)  # noqa: E731

# (what, call, exception, words of its message)
CASES = [
    ("negative seed", lambda: sampling.State(-1), ValueError, "[0, 2**64 - 1]"),
    ("seed past 64 bits", lambda: sampling.State(2**64), ValueError, "[0, 2**64 - 1]"),
    ("float seed", lambda: sampling.State(1.5), TypeError, "int"),
    ("state set negative", lambda: setattr(s, "state", -1), ValueError, "state"),
    ("negative size", lambda: s.normal(0, 1, size=-1), ValueError, "size"),
    ("size past int", lambda: s.normal(0, 1, size=2**31), ValueError, "size"),
    ("float size", lambda: s.normal(0, 1, size=10.0), TypeError, "size"),
    ("negative jump", lambda: s.jump(-1), ValueError, "steps"),
    ("simulations past the seed's last", lambda: sampling.Simulations(1, 10, first=2**32 - 5), ValueError,
     "SAMPLING_ERROR_RANGE"),
    ("negative simulations", lambda: sampling.Simulations(1, -1), ValueError, "n"),
    ("label past the last", lambda: sampling.Simulations(1, 3).input(4096), ValueError, "SAMPLING_ERROR_LABEL"),
    ("negative label", lambda: sampling.Simulations(1, 3).input(-1), ValueError, "[0, 4095]"),
    ("mask not boolean", lambda: x.to(1, 2, where=np.ones(10)), TypeError, "boolean"),
    ("mask of another size", lambda: x.to(1, 2, where=np.ones(9, dtype=bool)), ValueError, "10 elements"),
    ("no bins", lambda: sampling.histogram([1.0], 0, 1, 0), ValueError, "SAMPLING_ERROR_COUNT"),
    ("reversed bounds", lambda: sampling.histogram([1.0], 1, 0, 4), ValueError, "SAMPLING_ERROR_BOUNDS"),
    ("infinite bound", lambda: sampling.histogram([1.0], 0, np.inf, 4), ValueError, "SAMPLING_ERROR_BOUNDS"),
    ("interval of nothing", lambda: sampling.mean_interval([], 0.9), ValueError, "SAMPLING_ERROR_COUNT"),
    ("confidence of 1", lambda: sampling.mean_interval([1.0, 2.0], 1.0), ValueError, "SAMPLING_ERROR_RANGE"),
    ("p above 1", lambda: sampling.quantile_interval([1.0, 2.0], 1.5, 0.9), ValueError, "SAMPLING_ERROR_RANGE"),
    ("strings", lambda: sampling.quantiles(["a", "b"], 0.5), TypeError, "real numbers"),
    ("complex", lambda: sampling.mean(np.ones(3, dtype=complex)), TypeError, "real numbers"),
    ("unequal lengths", lambda: sampling.rank_correlation([1.0, 2.0], [1.0]), ValueError, "as many"),
    ("no factors", lambda: sampling.sobol(identity, 0, 10, 1), ValueError, "SAMPLING_ERROR_COUNT"),
    ("one row", lambda: sampling.sobol(identity, 1, 1, 1), ValueError, "SAMPLING_ERROR_COUNT"),
    ("model of the wrong shape", lambda: sampling.sobol(lambda sims: np.zeros(3), 1, 10, 1), ValueError,
     "shape"),
    # Ints past their C type and numbers past a double name the argument.
    ("parameter past a double", lambda: s.poisson(10**400), OverflowError, "mean must fit a double"),
    ("fill's parameter past a double", lambda: s.normal(0, -10**400, size=3), OverflowError, "sigma"),
    ("Inputs parameter past a double", lambda: x.poisson(10**400), OverflowError, "mean must fit a double"),
    ("string parameter", lambda: s.normal("0", 1), TypeError, "mean must be a real number, not str"),
    ("threads past int", lambda: s.poisson(3, size=5, threads=2**40), ValueError,
     "threads must be an int in [-2**31, 2**31 - 1], got 1099511627776"),
    ("threads below int", lambda: s.poisson(3, threads=-2**31 - 1), ValueError, "threads"),
    ("float threads", lambda: s.poisson(3, size=5, threads=2.0), TypeError, "threads must be an int, not float"),
    ("discrete's threads past int", lambda: s.discrete([1.0], [1.0], size=2, threads=2**31), ValueError,
     "threads"),
    ("Simulations' threads past int", lambda: sampling.Simulations(1, 3, threads=2**31).input(0), ValueError,
     "threads"),
    ("sobol's threads past int", lambda: sampling.sobol(identity, 1, 10, 1, threads=2**31), ValueError,
     "threads"),
    ("sobol's n past int", lambda: sampling.sobol(identity, 1, 2**31, 1), ValueError, "n must be an int"),
    ("factors past int", lambda: sampling._sampling.sobol_indices(np.zeros((10, 3)), 2**40), ValueError,
     "factors"),
    ("float label", lambda: sampling.Simulations(1, 3).input(1.0), TypeError, "label must be an int"),
    ("bins past int", lambda: sampling.histogram([1.0], 0, 1, 2**31), ValueError, "bins must be an int"),
    ("edges' bins past int", lambda: sampling.histogram_edges(0, 1, 2**70), ValueError, "bins"),
    ("float bins", lambda: sampling.histogram_edges(0, 1, 4.0), TypeError, "bins must be an int, not float"),
    ("bound past a double", lambda: sampling.histogram([1.0], -10**400, 1, 4), OverflowError, "low"),
    ("edges' bound past a double", lambda: sampling.histogram_edges(0, 10**400, 4), OverflowError, "high"),
    ("confidence past a double", lambda: sampling.mean_interval([1.0, 2.0], 10**400), OverflowError,
     "confidence"),
    ("p past a double", lambda: sampling.quantile_interval([1.0, 2.0], 10**400, 0.9), OverflowError, "p must"),
    ("interval's confidence past a double", lambda: sampling.quantile_interval([1.0, 2.0], 0.5, -10**400),
     OverflowError, "confidence"),
]


@pytest.mark.parametrize("what, call, exception, words", CASES, ids=[c[0] for c in CASES])
def test_bad_input_raises(what, call, exception, words):
    with pytest.raises(exception) as raised:
        call()
    assert words in str(raised.value)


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
