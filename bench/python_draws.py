#!/usr/bin/env python3
"""Draws from Python: sampling's exact parallel fill against NumPy's generator,
and the cost of one scalar draw, beside the capacity C measured in the same run.

  PYTHONPATH=build/python /usr/bin/python3 bench/python_draws.py [build/bench/capacity_probe]
  PYTHONPATH=build/python /usr/bin/python3 bench/python_draws.py --families [probe]   (the families alone)

Each round times, back to back: State.normal(size=10**7) on every CPU and on
one thread, numpy.random.default_rng().standard_normal(10**7) (one core), and
the capacity probe (the libm-bound loop of bench/capacity.h on 1 thread and on
every CPU: C = T * t1 / t_T).  The medians of the rounds are printed, then the
scalar draws: a million calls each of State.normal() and of NumPy's
Generator.standard_normal(), against the C library's own time a draw (the
one-thread fill's); last every family's fill of 10^6 draws on one thread and
on every CPU against NumPy's generator on the same family (one core),
interleaved, medians of the rounds, beside C.
"""
import statistics
import subprocess
import sys
import time

import numpy as np

import sampling

N, ROUNDS, CALLS = 10**7, 5, 10**6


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
    args = [a for a in argv[1:] if a != "--families"]
    probe = args[0] if args else "build/bench/capacity_probe"
    if "--families" in argv:
        return families(probe)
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
    families(probe)


# Each family as (name, ours(state, size, threads), NumPy's(generator, size)):
# the same distribution, NumPy's parametrised to match (Weibull's scale, the
# PERT as its beta scaled, the rule of succession as its beta).
FAMILIES = [
    ("normal", lambda s, n, t: s.normal(0.0, 1.0, size=n, threads=t), lambda g, n: g.standard_normal(n)),
    ("lognormal", lambda s, n, t: s.lognormal(0.0, 1.0, size=n, threads=t),
     lambda g, n: g.lognormal(0.0, 1.0, n)),
    ("gamma(2.5)", lambda s, n, t: s.gamma(2.5, size=n, threads=t), lambda g, n: g.gamma(2.5, 1.0, n)),
    ("gamma(0.5)", lambda s, n, t: s.gamma(0.5, size=n, threads=t), lambda g, n: g.gamma(0.5, 1.0, n)),
    ("beta(2.5, 7.5)", lambda s, n, t: s.beta(2.5, 7.5, size=n, threads=t), lambda g, n: g.beta(2.5, 7.5, n)),
    ("pert(0, 1, 3)", lambda s, n, t: s.pert(0.0, 1.0, 3.0, size=n, threads=t),
     lambda g, n: 3.0 * g.beta(1 + 4 / 3, 1 + 8 / 3, n)),
    ("laplace(3, 5)", lambda s, n, t: s.laplace(3, 5, size=n, threads=t), lambda g, n: g.beta(4, 6, n)),
    ("triangular(0, 1, 3)", lambda s, n, t: s.triangular(0.0, 1.0, 3.0, size=n, threads=t),
     lambda g, n: g.triangular(0.0, 1.0, 3.0, n)),
    ("uniform", lambda s, n, t: s.uniform(0.0, 1.0, size=n, threads=t), lambda g, n: g.random(n)),
    ("bernoulli(0.3)", lambda s, n, t: s.bernoulli(0.3, size=n, threads=t), lambda g, n: g.random(n) < 0.3),
    ("exponential(1)", lambda s, n, t: s.exponential(1.0, size=n, threads=t),
     lambda g, n: g.exponential(1.0, n)),
    ("weibull(1.5, 2)", lambda s, n, t: s.weibull(1.5, 2.0, size=n, threads=t),
     lambda g, n: 2.0 * g.weibull(1.5, n)),
    ("discrete(5)",
     lambda s, n, t: s.discrete([0.0, 1.0, 2.0, 3.0, 4.0], [0.1, 0.2, 0.3, 0.25, 0.15], size=n, threads=t),
     lambda g, n: g.choice(5, n, p=[0.1, 0.2, 0.3, 0.25, 0.15])),
    ("poisson(4)", lambda s, n, t: s.poisson(4.0, size=n, threads=t), lambda g, n: g.poisson(4.0, n)),
    ("poisson(30)", lambda s, n, t: s.poisson(30.0, size=n, threads=t), lambda g, n: g.poisson(30.0, n)),
    ("poisson(1000)", lambda s, n, t: s.poisson(1000.0, size=n, threads=t),
     lambda g, n: g.poisson(1000.0, n)),
    ("binomial(1000, 0.3)", lambda s, n, t: s.binomial(1000, 0.3, size=n, threads=t),
     lambda g, n: g.binomial(1000, 0.3, n)),
    ("student_t(1.5)", lambda s, n, t: s.student_t(1.5, size=n, threads=t),
     lambda g, n: g.standard_t(1.5, n)),
    ("student_t(5)", lambda s, n, t: s.student_t(5.0, size=n, threads=t),
     lambda g, n: g.standard_t(5.0, n)),
    ("student_t(30)", lambda s, n, t: s.student_t(30.0, size=n, threads=t),
     lambda g, n: g.standard_t(30.0, n)),
]


def families(probe, size=10**6, rounds=11):
    """Each family's fill on one thread and on every CPU against NumPy's
    (one core), interleaved, medians of the rounds, beside C."""
    print("Every family, 10^%d draws a call, medians of %d rounds (ms)" % (len(str(size)) - 1, rounds))
    for name, ours, theirs in FAMILIES:
        s, rng = sampling.State(2026), np.random.default_rng(2026)
        one, every, numpy = [], [], []
        for _ in range(rounds):
            one.append(seconds(lambda: ours(s, size, 1)))
            numpy.append(seconds(lambda: theirs(rng, size)))
            every.append(seconds(lambda: ours(s, size, 0)))
        c = capacity(probe)
        one, every, numpy = (statistics.median(v) for v in (one, every, numpy))
        print("  %-20s ours 1 thread %7.2f, NumPy %7.2f (ours / NumPy %.2f); every CPU %6.2f: "
              "%.2f over 1 thread, C = %.2f, / C = %.2f"
              % (name, one * 1e3, numpy * 1e3, one / numpy, every * 1e3, one / every, c, one / every / c))


if __name__ == "__main__":
    main(sys.argv)
