"""sobol on a NumPy model against sample_sobol on the same model in C: the
Ishigami function with a noise label that is not a factor (c_reference's)."""
import math

import numpy as np
import pytest

import sampling
from conftest import bits

PI = 3.141592653589793
libm_sin = np.frompyfunc(math.sin, 1, 1)  # math.sin is the C library's sin


# The Ishigami function of tests/support/ishigami.h, the C++ tests' and c_reference's
# one copy: the same pi, a = 7 and b = 0.1, the products grouped as there so
# that the bits agree, plus c_reference's noise from label 3.
def ishigami(sin):
    def model(sims):
        x1, x2, x3 = (sims.input(label).uniform(-PI, PI) for label in range(3))
        noise = sims.input(3).normal(0.0, 0.01)
        s1, s2 = sin(x1).astype(np.float64), sin(x2).astype(np.float64)
        return s1 + 7.0 * (s2 * s2) + 0.1 * (((x3 * x3) * x3) * x3) * s1 + noise

    return model


def c_indices(c_reference, seed, n):
    return np.array(c_reference("ishigami", seed, n))  # (3, 6): first, its interval, total, its interval


@pytest.mark.parametrize("seed, n", [(2026, 4096), (5, 300)])
def test_the_indices_are_sample_sobols(c_reference, seed, n):
    s = sampling.sobol(ishigami(libm_sin), 3, n, seed)
    got = np.stack(s, axis=1)
    np.testing.assert_array_equal(bits(got), c_indices(c_reference, seed, n))


def test_with_numpys_sin_the_indices_agree_closely(c_reference):
    # NumPy's own sin (its SIMD loops) rounds differently from the C
    # library's in the last place for many inputs (about 60% of uniforms on
    # [-pi, pi] with NumPy 1.24 on this x86-64), so the outcomes, and the
    # indices, differ in their last bits: compared within 1e-9.
    got = np.stack(sampling.sobol(ishigami(np.sin), 3, 4096, 2026), axis=1)
    expected = c_indices(c_reference, 2026, 4096).view(np.float64)
    np.testing.assert_allclose(got, expected, rtol=0, atol=1e-9)


def test_the_indices_do_not_depend_on_threads():
    one = sampling.sobol(ishigami(libm_sin), 3, 3000, 9, threads=1)
    every = sampling.sobol(ishigami(libm_sin), 3, 3000, 9, threads=0)
    np.testing.assert_array_equal(bits(np.stack(one)), bits(np.stack(every)))


def test_the_design_reads_a_and_b_rows():
    # Run A reads simulation 2j, B 2j + 1 for the factors, and A for the rest.
    seen = []

    def model(sims):
        seen.append((sims.input(0).states.copy(), sims.input(1).states.copy()))
        return sims.input(0).unit_uniform() + sims.input(1).unit_uniform()

    sampling.sobol(model, 1, 5, 2026)
    label0, label1 = (sampling.Simulations(2026, 10).input(label).states for label in (0, 1))
    a_rows, b_rows = slice(0, None, 2), slice(1, None, 2)
    expected = [  # (label 0, label 1) in runs A, B and AB_0; label 1 is not a factor
        (label0[a_rows], label1[a_rows]),
        (label0[b_rows], label1[a_rows]),
        (label0[b_rows], label1[a_rows]),
    ]
    for run, (got, want) in enumerate(zip(seen, expected)):
        for label in (0, 1):
            np.testing.assert_array_equal(got[label], want[label], err_msg="run %d, label %d" % (run, label))


def test_no_variance_gives_nan_indices():
    s = sampling.sobol(lambda sims: np.ones(sims.n), 2, 10, 1)
    assert np.isnan(np.stack(s)).all()
