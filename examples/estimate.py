#!/usr/bin/env python3
"""What will the project cost?  examples/project_cost.c's model written with
NumPy over the package sampling, printing the report examples/estimate prints,
byte for byte, for the same arguments (a test compares them).

The C model draws everything a simulation needs from its one state (label 0
of sample_model_inputs is sample_model's stream): hours, rate, the risk
mixture, the on-time chance and the late-delivery event, in that order.  Here
sims.input(0) holds those states for every simulation, and each line below
draws once from all of them, in the C model's order.

usage: estimate.py [--until W] [--plot FILE] [simulations [seed [threads]]]
(--help says more).  --until W is examples/estimate's: the run grows until the
95th percentile is known to +-W, through sampling.until, and stops at the
count the C program stops at.  --plot FILE also draws the histogram and the
exceedance curve; the cost is in currency units (those of the hourly rate).
"""
import os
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


UNIT = "currency units"  # the hourly rate's: the cost is hours * rate, plus risks and a penalty in it
MARKS = (("P5", 0.05, "--"), ("P50", 0.5, "-"), ("P95", 0.95, ":"))


def load_pyplot(path):
    """matplotlib's pyplot on Agg, once the picture's path is known to be writable in
    a format matplotlib draws; otherwise a BadArguments, before any work."""
    folder = os.path.dirname(path) or "."
    if not os.path.isdir(folder):
        raise BadArguments("--plot: the folder %s does not exist" % folder)
    if os.path.isdir(path):
        raise BadArguments("--plot: %s is a folder, not a file" % path)
    try:
        import matplotlib
    except ImportError:
        raise BadArguments("--plot needs matplotlib (Debian: python3-matplotlib)") from None
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    suffix = os.path.splitext(path)[1][1:].lower()
    formats = plt.figure().canvas.get_supported_filetypes()
    plt.close("all")
    if suffix and suffix not in formats:
        raise BadArguments("--plot: matplotlib cannot write .%s files (it writes %s)"
                           % (suffix, ", ".join(sorted(formats))))
    return plt


def plot(plt, totals, path):
    """A histogram with the 5th, 50th and 95th percentiles marked, and beside it
    the chance that the cost exceeds each amount, to path."""
    from matplotlib.ticker import PercentFormatter, StrMethodFormatter

    marks = sampling.quantiles(totals, [p for _, p, _ in MARKS])
    low, high = sampling.quantiles(totals, [0.001, 0.999])
    plt.rcParams.update({"font.size": 13, "axes.titlesize": 15, "legend.fontsize": 12})
    fig, (left, right) = plt.subplots(1, 2, figsize=(13, 5.2), dpi=100)
    counts, _ = sampling.histogram(totals, low, high, 80)
    edges = sampling.histogram_edges(low, high, 80)
    left.stairs(counts / len(totals), edges, fill=True, color="#8fb3d9")
    for (name, _, style), q in zip(MARKS, marks):
        left.axvline(q, color="#b03a2e", lw=1.6, ls=style, label="%s  %s" % (name, "{:,.0f}".format(q)))
    left.legend(loc="upper right", title="percentiles", frameon=True, framealpha=0.95)
    left.set(title="Project cost, {:,} simulations".format(len(totals)), xlabel="cost (%s)" % UNIT,
             ylabel="share of simulations in the bin")
    left.yaxis.set_major_formatter(PercentFormatter(1.0, decimals=1))
    x = np.sort(totals)
    exceed = 1.0 - np.arange(1, len(x) + 1) / len(x)
    step = max(1, len(x) // 2000)  # enough points for the eye, a small file
    right.plot(x[::step], exceed[::step], color="#1f4e79", lw=2)
    for (name, p, _), q in zip(MARKS, marks):
        right.plot([q], [1.0 - p], "o", color="#b03a2e", ms=7)
        right.annotate(name, (q, 1.0 - p), xytext=(8, 6), textcoords="offset points", color="#b03a2e")
    right.set(title="Chance the cost exceeds x", xlabel="x (%s)" % UNIT, ylabel="P(cost > x)",
              xlim=(low, high), ylim=(0, 1))
    right.yaxis.set_major_formatter(PercentFormatter(1.0, decimals=0))
    right.grid(alpha=0.3)
    for axes in (left, right):
        axes.xaxis.set_major_formatter(StrMethodFormatter("{x:,.0f}"))
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


class BadArguments(Exception):
    """A command line that cannot be run: the one line that says why."""


# The options and the positional arguments: (name, value's name, help).
OPTIONS = (
    ("--until", "W", "run until the 95th percentile is known to +-W (0 < W < 1) at 95%,\n"
                     "simulations being the most it may run"),
    ("--plot", "FILE", "also draw a histogram and the exceedance curve to FILE (a PNG, or\n"
                      "the format its suffix names: .svg, .pdf, ...)"),
)
ARGUMENTS = (  # (name, least, most, help)
    ("simulations", 1, 2**31 - 1, "1 to 2147483647 (default %d)" % SIMULATIONS),
    ("seed", 0, 2**64 - 1, "0 to 18446744073709551615 (default %d)" % SEED),
    ("threads", 0, 1024, "0 to 1024, 0 for every CPU (default 0)"),
)
DEFAULTS = (SIMULATIONS, SEED, 0)


def argument_lines():
    """The usage's lines for the positional arguments and -h, --help, last in
    every example's usage."""
    return (["  %-12s %s" % (name, text) for name, _, _, text in ARGUMENTS]
            + ["  %-12s print this help and exit" % "-h, --help"])


def usage(program):
    lines = ["usage: %s %s [simulations [seed [threads]]]"
             % (program, " ".join("[%s %s]" % (o, v) for o, v, _ in OPTIONS))]
    lines += ["  %-12s %s" % ("%s %s" % (o, v), text.replace("\n", "\n" + " " * 15))
              for o, v, text in OPTIONS]
    return "\n".join(lines + argument_lines()) + "\n"


def plain_usage(synopsis):
    """The usage of an example that takes the positional arguments alone:
    "usage: " + synopsis, then their lines."""
    return "\n".join(["usage: " + synopsis] + argument_lines()) + "\n"


# W as strtod reads it (estimate.cpp's read_width): leading white space, then
# a decimal or a hexadecimal number, and nothing after it.
DECIMAL = re.compile(r"[ \t\n\v\f\r]*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?")
HEXADECIMAL = re.compile(r"[ \t\n\v\f\r]*[+-]?0[xX]([0-9a-fA-F]+\.?[0-9a-fA-F]*|\.[0-9a-fA-F]+)"
                         r"([pP][+-]?[0-9]+)?")


def width(text):
    """W after --until: a number in (0, 1)."""
    if DECIMAL.fullmatch(text):
        w = float(text)
    elif HEXADECIMAL.fullmatch(text):
        w = float.fromhex(text.lstrip(" \t\n\v\f\r"))
    else:
        w = None
    if w is None or not 0.0 < w < 1.0:
        raise BadArguments("--until needs a number W with 0 < W < 1, not '%s'" % text)
    return w


def number(text, name, least, most):
    """project_cost_number: digits only, within [least, most]."""
    if re.fullmatch(r"[0-9]+", text) is None or not least <= int(text) <= most:
        raise BadArguments("%s must be a whole number from %d to %d, not '%s'" % (name, least, most, text))
    return int(text)


def read_arguments(args):
    """(options, [simulations, seed, threads]): options maps --until and --plot to
    their values when given, and --help to True."""
    options, values, positional = {}, list(DEFAULTS), []
    taking = dict((o, v) for o, v, _ in OPTIONS)
    words = iter(args)
    for word in words:
        if word in ("-h", "--help"):
            return {"--help": True}, values
        if word in taking:
            if word in options:
                raise BadArguments("%s is given twice" % word)
            value = next(words, None)
            if value is None:
                raise BadArguments("%s needs its %s" % (word, taking[word]))
            options[word] = value
        elif word.startswith("-") and word != "-":
            raise BadArguments("unknown option %s" % word)
        else:
            positional.append(word)
    if len(positional) > len(ARGUMENTS):
        raise BadArguments("unexpected argument '%s'" % positional[len(ARGUMENTS)])
    for i, text in enumerate(positional):
        values[i] = number(text, *ARGUMENTS[i][:3])
    if "--until" in options:
        options["--until"] = width(options["--until"])
    return options, values


def read_plain_arguments(args):
    """(help asked, [simulations, seed, threads]) for an example that takes the
    positional arguments alone: this program's own options are refused."""
    options, values = read_arguments(args)
    if options.get("--help"):
        return True, values
    if options:
        raise BadArguments("unknown option %s" % sorted(options)[0])
    return False, values


def run_until(seed, n, threads, w):
    """estimate --until W: the 95th percentile to +-W at 95%, from 10,000
    simulations (n if fewer) doubling up to n; the sentence it prints, and the
    outcomes."""
    target = sampling.Precision(w, p=0.95, confidence=0.95, relative=True)
    run = sampling.until(project_totals, seed, target, min(n, 10000), n, threads=threads)
    if run.met:
        said = "The 95th percentile is known to +-%g%% at 95%% after %d simulations.\n\n"
    else:
        said = ("The 95th percentile is not known to +-%g%% at 95%% after %d simulations, "
                "the most allowed.\n\n")
    return said % (w * 100, len(run.values)), run.values


def main(argv):
    program = os.path.basename(argv[0])
    try:
        options, (n, seed, threads) = read_arguments(argv[1:])
        if options.get("--help"):
            sys.stdout.write(usage(program))
            return 0
        picture = options.get("--plot")
        plt = load_pyplot(picture) if picture is not None else None
    except BadArguments as e:
        sys.stderr.write("%s: %s (try --help)\n" % (program, e))
        return 2
    if "--until" in options:
        said, totals = run_until(seed, n, threads, options["--until"])
        sys.stdout.write(said)
    else:
        totals = project_totals(sampling.Simulations(seed, n, threads=threads))
    sys.stdout.write(report(totals))
    if plt is not None:
        try:
            plot(plt, totals, picture)
        except OSError as e:
            sys.stderr.write("%s: --plot: %s could not be written: %s\n"
                             % (program, picture, e.strerror or e))
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
