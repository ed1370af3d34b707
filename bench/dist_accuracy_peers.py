#!/usr/bin/python3
"""The worst error of the library's distributions, Boost.Math's and SciPy's
at the points of tests/data/dist_reference.txt (exact values from mpmath),
per family and operation, as a markdown table.

    /usr/bin/python3 bench/dist_accuracy_peers.py \\
        [--tests BUILD/tests/sampling_tests] [--boost BUILD/bench/dist_accuracy_boost]

The library's column is what tests/unit/dist/test_reference.cpp prints
(its `worst` lines; the test is run with --tests); Boost.Math's comes from
bench/dist_accuracy_boost (built with SAMPLING_BUILD_BENCHMARKS), SciPy's
from scipy.stats in this Python.  A column whose source is missing is left
out.  The errors are the test's: relative to the exact value (to 1e-300
where it is below), and for the rows that must be met exactly (an
infinity, the counts' quantiles, a zero cdf, sf or pdf) 0 when met, inf
when not.  The table's allowances are the library's formula's own and are
not used here: the figures are the errors themselves.  Each peer
gets the parameters the library's draw forms (tests/scripts/
dist_reference.py's ci90 and pert_shapes), so the figures compare the
distribution functions alone.
"""
import argparse
import math
import os
import subprocess
import sys
import warnings

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "scripts"))
import dist_reference  # noqa: E402  (the parameters as the draws form them)

TABLE = os.path.join(ROOT, "tests", "data", "dist_reference.txt")
OPS = ("cdf", "sf", "pdf", "quantile")
COUNTS = ("discrete", "bernoulli", "poisson", "binomial")
RELATIVE_FLOOR = 1e-300


def read_table(path):
    """The rows as (family, params, op, x, want)."""
    rows = []
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            at = next(i for i, w in enumerate(words) if w in OPS)
            rows.append((words[0], [float(w) for w in words[1:at]], words[at], float(words[at + 1]),
                         float(words[at + 2])))
    return rows


def error_of(family, op, want, got):
    """The test's error: relative (to RELATIVE_FLOOR below it); 0 or inf for the exact rows."""
    if got is None or math.isnan(got):
        return math.inf
    if (want == 0 and op != "quantile") or math.isinf(want) or (op == "quantile" and family in COUNTS):
        return 0.0 if got == want else math.inf
    return abs(got - want) / max(abs(want), RELATIVE_FLOOR)


# ---- The library: the test's own figures ------------------------------------------
def ours(tests):
    """{(family, op): worst error} from the test's `worst` lines."""
    run = subprocess.run([tests, "--gtest_filter=DistReference.*"], capture_output=True, text=True)
    worst = {}
    for line in run.stdout.splitlines():
        words = line.split()
        if len(words) >= 5 and words[0] == "worst" and words[1] != "family":
            worst[(words[1], words[2])] = float(words[3])
    if not worst:
        sys.exit(f"{tests}: no `worst` lines in its output")
    return worst


# ---- Boost.Math: its program at every row -------------------------------------------
def boost(program, rows):
    lines = "".join(f"{f} {op} {x!r} {' '.join(repr(p) for p in ps)}\n" for f, ps, op, x, _ in rows)
    run = subprocess.run([program], input=lines, capture_output=True, text=True, check=True)
    return [float(v) for v in run.stdout.split()]


# ---- SciPy ----------------------------------------------------------------------------
def scipy_distribution(family, p):
    """The scipy.stats frozen distribution of a row, or None where it has none."""
    from scipy import stats
    if family == "unit_uniform":
        return stats.uniform(0.0, 1.0)
    if family == "uniform":
        return stats.uniform(loc=p[0], scale=p[1] - p[0])
    if family == "unit_normal":
        return stats.norm()
    if family == "normal":
        return stats.norm(loc=p[0], scale=p[1])
    if family == "lognormal":
        return stats.lognorm(s=p[1], scale=math.exp(p[0]))
    if family == "normal_from_90_ci":
        mean, sigma = dist_reference.ci90(p[0], p[1])
        return stats.norm(loc=mean, scale=sigma)
    if family == "to":
        mean, sigma = dist_reference.ci90(math.log(p[0]), math.log(p[1]))
        return stats.lognorm(s=sigma, scale=math.exp(mean))
    if family == "gamma":
        return stats.gamma(p[0])
    if family == "beta":
        return stats.beta(p[0], p[1])
    if family == "laplace":
        return stats.beta(p[0] + 1.0, 1.0 + p[1])
    if family == "pert":
        return stats.beta(*dist_reference.pert_shapes(*p), loc=p[0], scale=p[2] - p[0])
    if family == "triangular":
        return stats.triang((p[1] - p[0]) / (p[2] - p[0]), loc=p[0], scale=p[2] - p[0])
    if family == "discrete":
        k = int(p[0])
        values, weights = p[1:1 + k], p[1 + k:]
        total = sum(weights)
        kept = [(v, w / total) for v, w in zip(values, weights) if w > 0]
        return stats.rv_discrete(values=([v for v, _ in kept], [w for _, w in kept]))
    if family == "bernoulli":
        return stats.bernoulli(p[0])
    if family == "exponential":
        return stats.expon(scale=1.0 / p[0])
    if family == "weibull":
        return stats.weibull_min(p[0], scale=p[1])
    if family == "poisson":
        return stats.poisson(p[0])
    if family == "binomial":
        return stats.binom(p[0], p[1])
    if family == "student_t":
        return stats.t(p[0])
    return None


def scipy_values(rows):
    import numpy
    numpy.seterr(all="ignore")
    warnings.simplefilter("ignore")
    frozen = {}
    values = []
    for family, params, op, x, _ in rows:
        key = (family, tuple(params))
        if key not in frozen:
            frozen[key] = scipy_distribution(family, params)
        d = frozen[key]
        name = {"quantile": "ppf", "pdf": "pmf" if family in COUNTS else "pdf"}.get(op, op)
        values.append(None if d is None else scipy_call(getattr(d, name), x))
    return values


def scipy_call(f, x):
    """f(x), NaN where SciPy raises (its Boost-based beta does: OverflowError)."""
    try:
        return float(f(x))
    except (ArithmeticError, ValueError):
        return math.nan


# ---- The table ------------------------------------------------------------------------
def worst_of(rows, values):
    """{(family, op): worst error}, leaving out the pairs with no value at all (no such family)."""
    worst, answered = {}, set()
    for (family, _, op, _, want), got in zip(rows, values):
        key = (family, op)
        worst[key] = max(worst.get(key, 0.0), error_of(family, op, want, got))
        if got is not None and not math.isnan(got):
            answered.add(key)
    return {key: error for key, error in worst.items() if key in answered}


def show(name, rows, values, above):
    for (family, params, op, x, want), got in zip(rows, values):
        error = error_of(family, op, want, got)
        if error > above:
            print(f"{name}: {family} {params} {op} {x!r}: got {got!r}, want {want!r}, error {error:.2g}",
                  file=sys.stderr)


def figure(error):
    if error is None:
        return "n/a"
    return "0" if error == 0 else "inf" if math.isinf(error) else f"{error:.1e}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--table", default=TABLE)
    parser.add_argument("--tests", help="the sampling_tests program (the library's column)")
    parser.add_argument("--boost", help="the dist_accuracy_boost program (Boost.Math's column)")
    parser.add_argument("--no-scipy", action="store_true")
    parser.add_argument("--show", type=float, metavar="ERROR",
                        help="also list the peers' rows whose error is above ERROR, on standard error")
    args = parser.parse_args()
    rows = read_table(args.table)
    columns, peers = [], []
    if args.tests:
        columns.append(("this library", ours(args.tests)))
    if args.boost:
        peers.append(("Boost.Math", boost(args.boost, rows)))
    if not args.no_scipy:
        import scipy
        peers.append((f"SciPy {scipy.__version__}", scipy_values(rows)))
    for name, values in peers:
        columns.append((name, worst_of(rows, values)))
        if args.show is not None:
            show(name, rows, values, args.show)
    counts = {}
    for family, _, op, _, _ in rows:
        counts[(family, op)] = counts.get((family, op), 0) + 1
    families = list(dict.fromkeys(family for family, *_ in rows))  # the table's order
    print("| family | op | rows | " + " | ".join(name for name, _ in columns) + " |")
    print("|---|---|---:|" + "---:|" * len(columns))
    for key in sorted(counts, key=lambda k: (families.index(k[0]), OPS.index(k[1]))):
        cells = [figure(worst.get(key)) for _, worst in columns]
        print(f"| {key[0]} | {key[1]} | {counts[key]} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
