#!/usr/bin/env python3
"""Inputs that move together, and plans that need fewer simulations:
examples/correlated.c written with NumPy over the package sampling, printing
what the C program prints, byte for byte, for the same arguments (a test
compares them).

Labour (90% of the time 400 to 1500) and materials (300 to 1200), both
lognormal, rise with inflation: a rank correlation of 0.7.  The estimate with
the inputs independent and with the correlation, side by side; then the error
of the mean of 1024 simulations under the random, Latin hypercube and Sobol'
plans, from the spread of 50 runs' means on 50 seeds.  sims.input(label).dist(d)
is sample_input_dist: under a plan or a correlation, the quantile of d at the
label's coordinate; in a plain run, d's draw.

usage: correlated.py [simulations [seed [threads]]] (--help says more).
"""
import math
import os
import sys

import estimate  # the examples' shared command line
import sampling

LABOUR, MATERIALS = 0, 1
LABOUR_COST = sampling.dist.to(400, 1500)
MATERIALS_COST = sampling.dist.to(300, 1200)
INFLATION = sampling.correlation([LABOUR, MATERIALS], [[1.0, 0.7], [0.7, 1.0]])

PLAN_SIMULATIONS, REPLICATIONS = 1024, 50
# (name, plan, plan_size): the Latin plan one hypercube a run
PLANS = (("random", "random", None), ("Latin hypercube", "latin", PLAN_SIMULATIONS),
         ("Sobol' (scrambled)", "sobol", None))
SEEDS = 2**64  # the C seeds are uint64_t: seed + r wraps


def project(sims):
    """(cost, labour, materials) of every simulation of sims."""
    labour = sims.input(LABOUR).dist(LABOUR_COST)
    materials = sims.input(MATERIALS).dist(MATERIALS_COST)
    return labour + materials, labour, materials


def summary(sims):
    """The mean, P50 and P95 of the cost, and the inputs' achieved rank correlation."""
    cost, labour, materials = project(sims)
    p50, p95 = sampling.quantiles(cost, [0.5, 0.95])
    return sampling.mean(cost), p50, p95, sampling.rank_correlation(labour, materials)


def std(values):
    """array_std: the deviations from the mean squared and summed in order, over n."""
    mean, squares = sampling.mean(values), 0.0
    for v in values:
        squares = squares + (v - mean) * (v - mean)
    return math.sqrt(squares / len(values))


def spread_of_means(seed, threads, plan, plan_size):
    """The standard deviation of the mean of PLAN_SIMULATIONS simulations over
    REPLICATIONS runs of the plan on seeds seed, seed + 1, ...: the plans'
    coordinates are not independent within a run, so the spread of whole runs
    is what measures a plan's error."""
    means = []
    for r in range(REPLICATIONS):
        sims = sampling.Simulations((seed + r) % SEEDS, PLAN_SIMULATIONS, threads=threads, plan=plan,
                                    plan_size=plan_size, correlation=INFLATION)
        means.append(sampling.mean(project(sims)[0]))
    return std(means)


def estimates(n, alone, together):
    out = "Project cost = labour + materials, %d simulations\n" % n
    out += "  labour     lognormal, 90% interval 400 to 1500\n"
    out += "  materials  lognormal, 90% interval 300 to 1200\n"
    out += "  both rise with inflation: rank correlation 0.7 between them\n\n"
    out += "  %-18s %12s %12s\n" % ("", "independent", "correlated")
    for name, i, form in (("mean", 0, "%12.0f"), ("P50", 1, "%12.0f"), ("P95", 2, "%12.0f"),
                          ("rank correlation", 3, "%12.3f")):
        out += ("  %-18s " + form + " " + form + "\n") % (name, alone[i], together[i])
    return out + "\n"


def compare_plans(seed, threads):
    """The three plans on the correlated inputs, each against the random plan."""
    out = ("The error of the mean of %d simulations (the correlated inputs): the standard\n"
           "deviation of the means of %d runs, on seeds %d, %d, ...\n"
           % (PLAN_SIMULATIONS, REPLICATIONS, seed, (seed + 1) % SEEDS))
    out += "  %-18s %12s %12s  %s\n" % ("plan", "error", "of random's", "random simulations for it")
    random_sd = 0.0
    for name, plan, plan_size in PLANS:
        sd = spread_of_means(seed, threads, plan, plan_size)
        if plan == "random":
            random_sd = sd
        share = sd / random_sd
        # the random plan's error falls as 1 / sqrt(n): this error would take n / share^2
        out += "  %-18s %12.2f %12.3f  %25.0f\n" % (name, sd, share, PLAN_SIMULATIONS / (share * share))
    return out


def main(argv):
    program = os.path.basename(argv[0])
    try:
        wants_help, (n, seed, threads) = estimate.read_plain_arguments(argv[1:])
    except estimate.BadArguments as e:
        sys.stderr.write("%s: %s (try --help)\n" % (program, e))
        return 2
    if wants_help:
        sys.stdout.write(estimate.plain_usage("%s [simulations [seed [threads]]]" % program))
        return 0
    alone = summary(sampling.Simulations(seed, n, threads=threads))
    together = summary(sampling.Simulations(seed, n, threads=threads, correlation=INFLATION))
    sys.stdout.write(estimates(n, alone, together))
    sys.stdout.write(compare_plans(seed, threads))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
