#!/usr/bin/env python3
"""Draws from Python: sampling's exact parallel fill against NumPy's generator,
and the cost of one scalar draw, beside the capacity C measured in the same run.

  PYTHONPATH=build/python /usr/bin/python3 bench/python_draws.py [build/bench/capacity_probe]
  PYTHONPATH=build/python /usr/bin/python3 bench/python_draws.py --weibull     (the Weibull part alone)

Each round times, back to back: State.normal(size=10**7) on every CPU and on
one thread, numpy.random.default_rng().standard_normal(10**7) (one core), and
the capacity probe (the libm-bound loop of bench/capacity.h on 1 thread and on
every CPU: C = T * t1 / t_T).  The medians of the rounds are printed, then the
scalar draws: a million calls each of State.normal() and of NumPy's
Generator.standard_normal(), against the C library's own time a draw (the
one-thread fill's).  Last, the one-thread Weibull fill against NumPy's
(scale * Generator.weibull(shape), as the two define the scale), 10^6 draws
each, interleaved, medians of the rounds.
"""
import statistics
import subprocess
import sys
import time

import numpy as np

import sampling

N, ROUNDS, CALLS = 10**7, 5, 10**6
WEIBULL_N, WEIBULL_ROUNDS, WEIBULL_SHAPES = 10**6, 21, (0.5, 1.5, 3.0)


def seconds(f):
    t0 = time.perf_counter()
    f()
    return time.perf_counter() - t0


def capacity(probe):
    threads, t1, t_all, c = subprocess.run([probe, "0", "20000000"], check=True, capture_output=True,
                                           text=True).stdout.split()
    return float(c)


def per_call(f):
    t0 = time.perf_counter()
    for _ in range(CALLS):
        f()
    return (time.perf_counter() - t0) / CALLS


def main(argv):
    if "--weibull" in argv:
        return weibull()
    probe = argv[1] if len(argv) > 1 else "build/bench/capacity_probe"
    cpus = sampling.available_cpus()
    rows = {"ours, every CPU": [], "ours, 1 thread": [], "numpy": [], "C": []}
    for _ in range(ROUNDS):
        s, rng = sampling.State(2026), np.random.default_rng(2026)
        rows["ours, every CPU"].append(seconds(lambda: s.normal(0.0, 1.0, size=N)))
        rows["ours, 1 thread"].append(seconds(lambda: s.normal(0.0, 1.0, size=N, threads=1)))
        rows["numpy"].append(seconds(lambda: rng.standard_normal(N)))
        rows["C"].append(capacity(probe))
    med = {k: statistics.median(v) for k, v in rows.items()}
    every, one, numpy, c = med["ours, every CPU"], med["ours, 1 thread"], med["numpy"], med["C"]
    print("10^7 normals, %d CPUs, medians of %d rounds (C per round: %s)"
          % (cpus, ROUNDS, ", ".join("%.2f" % x for x in rows["C"])))
    print("  sampling State.normal(size=10**7), every CPU  %8.1f ms" % (every * 1e3))
    print("  sampling State.normal(size=10**7), 1 thread   %8.1f ms" % (one * 1e3))
    print("  numpy default_rng().standard_normal(10**7)    %8.1f ms" % (numpy * 1e3))
    print("  ours on every CPU against NumPy: %.2f times faster; C = %.2f; ratio / C = %.2f"
          % (numpy / every, c, numpy / every / c))
    print("  ours: every CPU against 1 thread %.2f, efficiency %.2f" % (one / every, one / every / c))

    s, rng = sampling.State(2026), np.random.default_rng(2026)
    c_draw = one / N
    ours, theirs = per_call(lambda: s.normal(0.0, 1.0)), per_call(rng.standard_normal)
    ours_u, theirs_u = per_call(s.unit_uniform), per_call(rng.random)
    print("One scalar draw from Python, a million calls (the C draw alone: %.1f ns a normal)" % (c_draw * 1e9))
    print("  State.normal(0.0, 1.0)       %6.1f ns   overhead over the C draw %6.1f ns" % (ours * 1e9, (ours - c_draw) * 1e9))
    print("  Generator.standard_normal()  %6.1f ns" % (theirs * 1e9))
    print("  State.unit_uniform()         %6.1f ns" % (ours_u * 1e9))
    print("  Generator.random()           %6.1f ns" % (theirs_u * 1e9))
    print()
    weibull()


def weibull(scale=2.0):
    """The one-thread Weibull fill against NumPy's, for each of WEIBULL_SHAPES."""
    print("Weibull(shape, %g), 10^%d draws on one thread, medians of %d interleaved rounds"
          % (scale, len(str(WEIBULL_N)) - 1, WEIBULL_ROUNDS))
    for shape in WEIBULL_SHAPES:
        s, rng = sampling.State(2026), np.random.default_rng(2026)
        ours, theirs = [], []
        for _ in range(WEIBULL_ROUNDS):
            ours.append(seconds(lambda: s.weibull(shape, scale, size=WEIBULL_N, threads=1)))
            theirs.append(seconds(lambda: scale * rng.weibull(shape, WEIBULL_N)))
        o, t = statistics.median(ours), statistics.median(theirs)
        print("  shape %-4g  State.weibull %6.2f ms   numpy %6.2f ms   ours / numpy %.2f"
              % (shape, o * 1e3, t * 1e3, o / t))


if __name__ == "__main__":
    main(sys.argv)
