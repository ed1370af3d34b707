#!/usr/bin/python3
"""The shares bench/plan_precision prints, computed with SciPy: the standard
deviation of the mean of n simulations of the cost model over R
replications, under scipy.stats.qmc.LatinHypercube and scrambled qmc.Sobol,
as a share of plain Monte Carlo's (NumPy's default_rng uniforms).

    /usr/bin/python3 bench/plan_precision_scipy.py [--replications R] [--n N] [--study PATH]

The study is bench/plan_precision.txt, as plan_precision reads it (R, n,
the goals and the model).  The uniforms go through scipy.stats' lognorm and
triang ppf, each lognormal's parameters from its 90% interval on the logs
as the library forms them (tests/scripts/dist_reference.py's ci90).
Replication r of the plan in place p is seeded p * R + r + 1, so the three
spreads are independent estimates; the shares' 95% intervals take an
estimated spread's log to have a standard error of 1 / sqrt(2 (R - 1)), as
for normal means.  Both shares are printed: of Monte Carlo's spread over
its replications, and of its exact spread sqrt(variance / n).
"""
import argparse
import math
import os
import sys

import numpy as np
import scipy
from scipy import stats
from scipy.stats import qmc

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "scripts"))
import dist_reference  # noqa: E402  (the 90% interval's parameters as the library forms them)

STUDY = os.path.join(HERE, "plan_precision.txt")


def frozen(family, params):
    """The scipy.stats distribution of one model line."""
    if family == "to" and len(params) == 2:
        mean, sigma = dist_reference.ci90(math.log(params[0]), math.log(params[1]))
        return stats.lognorm(s=sigma, scale=math.exp(mean))
    if family == "triangular" and len(params) == 3:
        low, mode, high = params
        return stats.triang(c=(mode - low) / (high - low), loc=low, scale=high - low)
    raise ValueError(f"not an input: {family} {params}")


def read_study(path):
    """The study: {"replications": R, "simulations": n, "goal": {plan: share},
    "inputs": [(is a factor, frozen distribution), label 0 first]}."""
    study = {"goal": {}, "inputs": []}
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] in ("cost", "factor") and len(words) > 1:
                dist = frozen(words[1], [float(w) for w in words[2:]])
                study["inputs"].append((words[0] == "factor", dist))
            elif words[0] in ("replications", "simulations") and len(words) == 2:
                study[words[0]] = int(words[1])
            elif words[0] == "goal" and len(words) == 3:
                study["goal"][words[1]] = float(words[2])
            else:
                raise ValueError(f"{path}: not a line of the study: {line.strip()}")
    return study


def outcomes(inputs, u):
    """The model at the rows of u (n x inputs, in (0, 1))."""
    costs, factor = np.zeros(len(u)), np.ones(len(u))
    for column, (is_factor, dist) in enumerate(inputs):
        x = dist.ppf(u[:, column])
        if is_factor:
            factor *= x
        else:
            costs += x
    return costs * factor


def exact_moments(inputs):
    """The outcome's mean and variance: the inputs are independent, so for the
    sum S of the costs and the product T of the factors E[S T] = E[S] E[T] and
    E[(S T)^2] = E[S^2] E[T^2]."""
    costs, cost_variance, factor, factor_square = 0.0, 0.0, 1.0, 1.0
    for is_factor, dist in inputs:
        if is_factor:
            factor *= dist.mean()
            factor_square *= dist.var() + dist.mean() ** 2
        else:
            costs += dist.mean()
            cost_variance += dist.var()
    mean = costs * factor
    return mean, (cost_variance + costs ** 2) * factor_square - mean ** 2


def monte_carlo(d, n, seed):
    return np.random.default_rng(seed).random((n, d))


def latin(d, n, seed):
    return qmc.LatinHypercube(d=d, seed=seed).random(n)


def sobol(d, n, seed):
    engine = qmc.Sobol(d=d, scramble=True, seed=seed)
    m = n.bit_length() - 1
    return engine.random_base2(m) if n == 1 << m else engine.random(n)


# Each plan's key in the study's goal lines, its name and its points.
PLANS = (("random", "random (plain Monte Carlo)", monte_carlo),
         ("latin", "qmc.LatinHypercube", latin),
         ("sobol", "scrambled qmc.Sobol", sobol))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--replications", type=int)
    parser.add_argument("--n", type=int)
    parser.add_argument("--study", default=STUDY)
    args = parser.parse_args()
    study = read_study(args.study)
    inputs = study["inputs"]
    r = args.replications if args.replications is not None else study.get("replications", 0)
    n = args.n if args.n is not None else study.get("simulations", 0)
    if r < 2 or n < 1 or not inputs:
        parser.error("needs R >= 2 replications, n >= 1 simulations and an input")
    exact_mean, exact_variance = exact_moments(inputs)
    exact_sd = math.sqrt(exact_variance / n)
    print(f"{r} replications of n = {n} simulations, {len(inputs)} inputs of {args.study}: exact mean "
          f"{exact_mean:.4f}, plain Monte Carlo's sd of the mean {exact_sd:.4f} (sqrt(variance / n)); "
          f"SciPy {scipy.__version__}, NumPy {np.__version__}\n")
    print("| plan | mean of the means | sd of the mean | share of Monte Carlo's, replicated (95%) "
          "| share of the exact (95%) | goal |\n|---|---|---|---|---|---|")
    one = 1.96 / math.sqrt(2 * (r - 1))  # the log of one estimated spread's share; of two: sqrt(2) more
    two = one * math.sqrt(2)
    monte_carlo_sd = None
    for p, (key, name, points) in enumerate(PLANS):
        means = np.array([outcomes(inputs, points(len(inputs), n, p * r + i + 1)).mean() for i in range(r)])
        sd = means.std(ddof=1)
        monte_carlo_sd = monte_carlo_sd or sd
        share, of_exact, goal = sd / monte_carlo_sd, sd / exact_sd, study["goal"].get(key)
        replicated = "1" if p == 0 else \
            f"{share:.4f} ({share * math.exp(-two):.4f} to {share * math.exp(two):.4f})"
        verdict = "-" if goal is None else f"{'' if share <= goal else 'missed: '}<= {goal:.2f}"
        exact = f"{of_exact:.4f} ({of_exact * math.exp(-one):.4f} to {of_exact * math.exp(one):.4f})"
        print(f"| {name} | {means.mean():.4f} | {sd:.4f} | {replicated} | {exact} | {verdict} |")

if __name__ == "__main__":
    main()
