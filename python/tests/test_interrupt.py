"""Ctrl-C stops a long call: a fill, a draw from every state of an Inputs (of
a plain run or a Latin one) and a sobol run each end with KeyboardInterrupt
soon after SIGINT, the State and the Inputs' states left as they were
before the call.  Each call runs in a child process, long enough (seconds
to tens of seconds) that it cannot end by itself within the bound; the bound is
generous, no timing is asserted."""
import signal
import subprocess
import sys
import time

import pytest

# Every single discrete draw over these scans a million weights to the
# last, which holds them all: about a millisecond a draw, with little
# memory.  A fill halves its cumulative weights instead, so its long calls
# spread the weight evenly (a cache miss a step of the search) and draw 10^7
# values on one thread: seconds.
CHILD = """
import numpy as np
import sampling

values = np.arange(1e6)
weights = np.zeros(values.size)
weights[-1] = 1.0
spread = np.ones(values.size)
s = sampling.State(1)
x = sampling.Simulations(1, 10**5).input(0)
before = x.states
# Each quantile of this scans its 3000 values' distribution: milliseconds.
slow = sampling.dist.discrete(np.arange(3000.0), np.ones(3000))
y = sampling.Simulations(1, 10**5, plan="latin", plan_size=1000).input(0)
y_before = y.states
print("started", flush=True)
try:
    %s
    print("ended")
except KeyboardInterrupt:
    as_before = s.state == 1 and bool((x.states == before).all()) and bool((y.states == y_before).all())
    print("interrupted, states as before:", as_before)
"""
LONG_CALLS = {
    "a fill": "s.student_t(3.0, size=2**28)",  # one thread, about 90 ns a draw
    "a discrete fill": "s.discrete(values, spread, size=10**7, threads=1)",
    "an Inputs draw": "x.discrete(values, weights)",
    "a masked Inputs draw": "x.discrete(values, weights, where=np.arange(10**5) % 2 == 0)",
    "a Latin plan's dist": "y.dist(slow)",
    "sobol": "sampling.sobol(lambda sims: sims.input(0).discrete(values, weights), 1, 10**5, 1)",
}


@pytest.mark.parametrize("what", LONG_CALLS)
def test_ctrl_c_stops_a_long_call(what):
    child = subprocess.Popen([sys.executable, "-c", CHILD % LONG_CALLS[what]], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "started\n", child.communicate()[1]
        time.sleep(0.5)
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=5)
    finally:
        child.kill()
        child.wait()
    assert out == "interrupted, states as before: True\n", err
