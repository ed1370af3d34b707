"""What the tests share: the C reference program and the bits of doubles.

SAMPLING_C_REFERENCE names the program tests/c_reference.cpp that CMake
builds (CTest sets it); without it, the comparisons with C are skipped.
"""
import os
import subprocess

import numpy as np
import pytest


def refused(call, exception, words):
    """call() raises `exception` with `words` in its message (a refusal's table row)."""
    with pytest.raises(exception) as raised:
        call()
    assert words in str(raised.value)


def bits(x):
    """The 64-bit patterns of float64 values, to compare exactly (NaN included)."""
    return np.ascontiguousarray(x, dtype=np.float64).view(np.uint64)


def digest(x):
    """The reference program's digest: the sum of bits_i * (2i + 1) modulo 2**64."""
    b = bits(x)
    return int(np.sum(b * (2 * np.arange(b.size, dtype=np.uint64) + np.uint64(1)), dtype=np.uint64))


@pytest.fixture(scope="session")
def c_reference():
    """Runs the reference program; each output line as an array of uint64 words."""
    path = os.environ.get("SAMPLING_C_REFERENCE")
    if not path:
        pytest.skip("SAMPLING_C_REFERENCE is not set (CTest sets it to the c_reference program)")

    def run(*args):
        out = subprocess.run([path, *map(str, args)], check=True, capture_output=True, text=True).stdout
        return [np.array([int(w, 16) for w in line.split()], dtype=np.uint64) for line in out.splitlines()]

    return run
