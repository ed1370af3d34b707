#!/usr/bin/env python3
"""What will the project cost?  examples/project_cost.c's model written with
NumPy over the package sampling, printing the report examples/estimate prints,
byte for byte, for the same arguments (a test compares them).

The C model draws everything a simulation needs from its one state (label 0
of sample_model_inputs is sample_model's stream): hours, rate, the risk
mixture, the on-time chance and the late-delivery event, in that order.  Here
sims.input(0) holds those states for every simulation, and each line below
draws once from all of them, in the C model's order.

usage: estimate.py [--plot FILE.png] [simulations [seed [threads]]]
"""
import re
import sys

import numpy as np

import sampling

SIMULATIONS, SEED = 1000000, 2026  # project_cost.h's defaults

# The risks: nothing, a rework, a redesign, with these weights.
RISK_WEIGHTS = (0.75, 0.2, 0.05)
NO_RISK, REWORK, REDESIGN = 0, 1, 2


def risk_mixture(x):
    """The risk each simulation draws, as sample_mixture draws it in C: one unit
    uniform picks the risk, then only the simulations that picked a risk draw
    its cost.  A rework takes one round and a Poisson count (0.5 on average)
    of further rounds, each costing 5000 to 20000, added in round order as
    C adds them."""
    # The branch, as sample_mixture picks it: discrete over the branch
    # numbers draws the same unit uniform and applies the same rule.
    chosen = x.discrete([NO_RISK, REWORK, REDESIGN], RISK_WEIGHTS)
    risk = np.zeros(len(x))
    rework = chosen == REWORK
    rounds = 1.0 + x.poisson(0.5, where=rework)
    round_ = 0.0
    while True:
        more = rework & (round_ < rounds)
        if not more.any():
            break
        risk[more] += x.to(5000, 20000, where=more)[more]
        round_ += 1.0
    redesign = chosen == REDESIGN
    risk[redesign] = x.to(40000, 150000, where=redesign)[redesign]
    return risk


def project_totals(sims):
    """project_total for every simulation of sims."""
    x = sims.input(0)
    hours = x.to(400, 1500)
    rate = x.normal_from_90_ci(80, 120)
    risk = risk_mixture(x)
    on_time = x.laplace(18, 4)  # a chance, itself uncertain
    late = x.bernoulli(1.0 - on_time)  # the event: 1 when late
    return hours * rate + risk + 15000.0 * late


def interval_row(name, estimate, interval):
    """A row of the report; an interval with an infinite side means too few simulations."""
    if np.isfinite(interval.low) and np.isfinite(interval.high):
        return "  %-5s %9.0f   %9.0f - %.0f\n" % (name, estimate, interval.low, interval.high)
    return "  %-5s %9.0f   (too few simulations for an interval)\n" % (name, estimate)


def histogram_lines(totals, low, high, bins=24, width=50):
    try:
        counts, _ = sampling.histogram(totals, low, high, bins)
    except ValueError:  # no span to cut into bins: the C report prints none either
        return ""
    edges = sampling.histogram_edges(low, high, bins)
    most = int(counts.max())
    return "".join("%9.0f | %s\n" % (edges[b], "#" * (0 if most == 0 else int(counts[b]) * width // most))
                   for b in range(bins))


def report(totals):
    """project_cost_report: the mean and the 5th, 50th and 95th percentiles, each
    with its 90% interval, and a histogram of the central 99%."""
    n = len(totals)
    out = "Project cost over %d simulated projects\n" % n
    out += "  %-5s %9s   %s\n" % ("", "estimate", "90% interval")
    out += interval_row("mean", sampling.mean(totals), sampling.mean_interval(totals, 0.90))
    for name, p in (("5%", 0.05), ("50%", 0.50), ("95%", 0.95)):
        out += interval_row(name, sampling.quantiles(totals, p), sampling.quantile_interval(totals, p, 0.90))
    out += "\n"
    low, high = sampling.quantiles(totals, [0.005, 0.995])
    return out + histogram_lines(totals, low, high)


def plot(totals, path):
    """A histogram with the 5th, 50th and 95th percentiles marked, and beside it
    the chance that the cost exceeds each amount."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    marks = sampling.quantiles(totals, [0.05, 0.5, 0.95])
    low, high = sampling.quantiles(totals, [0.001, 0.999])
    fig, (left, right) = plt.subplots(1, 2, figsize=(10, 3.8), dpi=90)
    counts, _ = sampling.histogram(totals, low, high, 80)
    edges = sampling.histogram_edges(low, high, 80)
    left.stairs(counts / len(totals), edges, fill=True, color="#8fb3d9")
    for name, q in zip(("P5", "P50", "P95"), marks):
        left.axvline(q, color="#b03a2e", lw=1)
        left.annotate("%s %.0f" % (name, q), (q, 0.97), xycoords=("data", "axes fraction"), rotation=90,
                      ha="right", va="top", fontsize=8, color="#b03a2e",
                      bbox=dict(fc="white", ec="none", alpha=0.8, pad=1))
    left.set(title="Project cost, {:,} simulations".format(len(totals)), xlabel="cost", ylabel="share of simulations")
    x = np.sort(totals)
    exceed = 1.0 - np.arange(1, len(x) + 1) / len(x)
    step = max(1, len(x) // 2000)  # enough points for the eye, a small file
    right.plot(x[::step], exceed[::step], color="#1f4e79")
    for name, q, p in zip(("P5", "P50", "P95"), marks, (0.95, 0.5, 0.05)):
        right.plot([q], [p], "o", color="#b03a2e", ms=4)
        right.annotate(" %s" % name, (q, p), fontsize=8, color="#b03a2e")
    right.set(title="Chance the cost exceeds x", xlabel="x", ylabel="P(cost > x)", xlim=(low, high), ylim=(0, 1))
    right.grid(alpha=0.3)
    fig.tight_layout()
    fig.savefig(path)


def number(text, least, most):
    """project_cost_number: digits only, within [least, most]; else None."""
    if re.fullmatch(r"[0-9]+", text) is None or not least <= int(text) <= most:
        return None
    return int(text)


def usage(program):
    sys.stderr.write(
        "usage: %s [--plot FILE.png] [simulations [seed [threads]]]\n"
        "  --plot FILE  also draw a histogram and the exceedance curve to FILE (a PNG)\n"
        "  simulations  1 to 2147483647 (default %d)\n"
        "  seed         any 64-bit value (default %d)\n"
        "  threads      0 for every CPU (the default), up to 1024\n" % (program, SIMULATIONS, SEED))
    return 2


def main(argv):
    args, picture = argv[1:], None
    if args[:1] == ["--plot"]:
        if len(args) < 2:
            return usage(argv[0])
        picture, args = args[1], args[2:]
    limits = ((1, 2**31 - 1), (0, 2**64 - 1), (0, 1024))
    values = [SIMULATIONS, SEED, 0]
    if len(args) > 3:
        return usage(argv[0])
    for i, text in enumerate(args):
        values[i] = number(text, *limits[i])
        if values[i] is None:
            return usage(argv[0])
    n, seed, threads = values
    totals = project_totals(sampling.Simulations(seed, n, threads=threads))
    sys.stdout.write(report(totals))
    if picture is not None:
        plot(totals, picture)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
