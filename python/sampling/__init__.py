"""Reproducible random samplers with the C library's bits, on every core.

State(seed)
    A caller-owned generator state.  One method per sampler (unit_uniform,
    uniform, unit_normal, normal, lognormal, normal_from_90_ci, to, gamma,
    beta, laplace): without size= one float, with size=n a float64 array from
    the library's exact parallel fill (threads=0: every CPU), the state left
    where n single draws leave it.  .state reads and sets it as an int;
    jump(steps) moves it on in O(log steps).

Simulations(seed, n, first=0, threads=0, plan="random", plan_size=None, correlation=None)
    Simulations first .. first + n - 1 of a labelled-input model.
    .input(label) is an Inputs object holding the n states of that label
    (sample_input_state); its sampler methods draw once from every state, so
    a NumPy model over these arrays gives the C input model's bits.
    .input(label).dist(d), d a sampling.dist distribution, is C's
    sample_input_dist: under the Latin ("latin", plan_size the block) or
    Sobol' ("sobol") plan, or for a label of a correlation, d's quantile at
    the label's coordinate.

correlation(labels, matrix)
    Labels whose inputs move together, by their rank correlations (a normal
    copula), for Simulations(correlation=...); nearest_rank_correlation and
    nearest_correlation repair a matrix, rank_reorder reorders columns
    already drawn toward a rank correlation.

Summaries on arrays (any array-like of real numbers, converted to
contiguous float64, flattened): mean, quantiles, histogram, histogram_edges,
mean_interval, quantile_interval, rank_correlation, normal_quantile; and
sobol(model, factors, n, seed) for the Sobol' indices of a NumPy model.

Bad parameters and counts raise ValueError (an int past its C type's range
too), a number too large for a double OverflowError, arguments of the wrong
kind TypeError, each naming the argument, its domain and the value it got
("confidence must be in (0, 1), got 95"); memory that could not be had
raises MemoryError.  Ctrl-C stops a long fill, Inputs draw or sobol with
KeyboardInterrupt, the states left as they were before the call.

sampling.dist: each family as a distribution object, as scipy.stats' frozen
ones: sampling.dist.normal(0, 1).cdf(x), .sf, .ppf, .pdf, .mean(), .var(),
.std() over NumPy arrays, and .sample(state, size) with State's bits.
"""

from collections import namedtuple
import functools as _functools

import numpy as _np

from ._sampling import INPUT_LABELS, MODEL_STREAMS, PLANS, SAMPLERS, Correlation, Inputs, State
from ._sampling import available_cpus, seed
from . import _sampling
from . import dist

__all__ = [
    "State", "seed", "Simulations", "Inputs", "available_cpus", "mean", "quantiles", "histogram",
    "histogram_edges", "mean_interval", "quantile_interval", "rank_correlation", "normal_quantile",
    "sobol", "Histogram", "Interval", "QuantileInterval", "Sensitivity", "INPUT_LABELS",
    "MODEL_STREAMS", "SAMPLERS", "dist", "PLANS", "Correlation", "correlation", "nearest_correlation",
    "nearest_rank_correlation", "rank_reorder",
]

Histogram = namedtuple("Histogram", "counts left_out")
Interval = namedtuple("Interval", "low high")
QuantileInterval = namedtuple("QuantileInterval", "low high coverage")
Sensitivity = namedtuple("Sensitivity", "first first_low first_high total total_low total_high")


class Simulations:
    """Simulations first .. first + n - 1 of `seed`, as the C model runs see them.

    input(label) gives the label's Inputs: element i starts at
    sample_input_state(seed, first + i, label), and asking for the same label
    again gives the same object, whose streams go on where the last draw left
    them (as sample_input does within a C simulation).  So a model written
    with NumPy over these arrays, drawing from each label in the order the C
    model does, gives the C model's bits under sample_model_inputs; label 0
    alone gives sample_model's.  `threads` (0: every CPU) is used for the
    states and for every draw.

    plan, plan_size and correlation are sample_run's fields: how the values
    of Inputs.dist are spread over the simulations.  plan "random" (plain
    draws), "latin" (a Latin hypercube in blocks of plan_size simulations,
    an int >= 1) or "sobol" (scrambled Sobol' points; 2**m simulations from
    a multiple of 2**m are balanced); plan_size is None but for "latin".
    correlation is a Correlation (sampling.correlation) or None.  With
    these, input(label).dist(d) gives what sample_input_dist(sim, label, &d)
    gives in sample_run_model of the same run, so a model that draws each
    input by dist runs unchanged under every plan; the samplers' methods
    (normal, ...) draw from the label's stream as before.

    ValueError when the simulations run past the seed's last
    (first + n > 2**32), a label is past 4095, threads is past a C int, the
    plan is none of PLANS, or plan_size is missing or below 1 for "latin" or
    given for another; TypeError for a correlation that is no Correlation.
    """

    def __init__(self, seed, n, first=0, threads=0, plan="random", plan_size=None, correlation=None):
        _sampling.check_rows(seed, first, n, threads=threads)  # as the C run checks before it calls anything
        _sampling.check_plan(plan, plan_size, correlation)
        self.seed, self.n, self.first, self.threads = seed, n, first, threads
        self.plan, self.plan_size, self.correlation = plan, plan_size, correlation
        self._inputs = {}

    def _states(self, label):
        return _sampling.input_states(self.seed, self.first, self.n, label, self.threads, plan=self.plan,
                                      plan_size=self.plan_size, correlation=self.correlation)

    def input(self, label):
        """The Inputs of `label` (0 .. 4095), the same object on every call."""
        inputs = self._inputs.get(label)
        if inputs is None:
            inputs = self._inputs[label] = self._states(label)
        return inputs

    def __len__(self):
        return self.n

    def __repr__(self):
        plan = "" if self.plan == "random" else ", plan=%r" % self.plan
        size = "" if self.plan_size is None else ", plan_size=%r" % self.plan_size
        correlation = "" if self.correlation is None else ", correlation=%r" % self.correlation
        return "Simulations(seed=%r, n=%r, first=%r%s%s%s)" % (self.seed, self.n, self.first, plan, size,
                                                               correlation)


class _Design(Simulations):
    """One run of a Sobol' design over n rows: row j is simulation 2j of the
    seed (A) and 2j + 1 (B); labels in [b_lo, b_hi) read B's row, every other
    label A's (sample_sobol's layout)."""

    def __init__(self, seed, n, threads, b_lo, b_hi):
        _sampling.check_rows(seed, 0, n, 2)
        self.seed, self.n, self.first, self.threads = seed, n, 0, threads
        self.plan, self.plan_size, self.correlation = "random", None, None
        self._b = (b_lo, b_hi)
        self._inputs = {}

    def _states(self, label):
        offset = 1 if self._b[0] <= label < self._b[1] else 0
        return _sampling.input_states(self.seed, 0, self.n, label, self.threads, 2, offset)

    def __repr__(self):
        return "sobol design(seed=%r, n=%r, labels %d..%d from B)" % (self.seed, self.n, *self._b)


def sobol(model, factors, n, seed, threads=0):
    """First-order and total Sobol' indices of labels 0 .. factors - 1 of a NumPy model.

    model(sims) gets a Simulations-like object (only .input(label), .n and
    len() are promised) and returns the n outcomes.  It is called
    factors + 2 times, on the runs A (row j: simulation 2j), B (2j + 1) and
    AB_i (label i from B's row); labels at or above `factors` read A's row in
    every run, as sample_sobol lays out its design.  The indices come from
    the library's array_sobol on the stacked outcomes, so they are
    sample_sobol's for the same model written in C.  Returns a Sensitivity of
    arrays of length `factors`: first, first_low, first_high, total,
    total_low, total_high (95% intervals); NaN fields when the outcomes have
    no variance or hold a NaN.  ValueError for factors outside [1, 4096],
    n < 2, or a model that does not return n outcomes.  Memory:
    (factors + 2) * n doubles.  Ctrl-C stops the model's draws and the
    design's states within a fraction of a second (KeyboardInterrupt); the
    reduction to indices is one C call, a few passes over the outcomes,
    after which it is raised.
    """
    _sampling.check_design(seed, factors, n, threads)  # before the (factors + 2) * n doubles are had
    runs = [(0, 0), (0, factors)] + [(i, i + 1) for i in range(factors)]
    rows = _np.empty((n, factors + 2))
    for column, (b_lo, b_hi) in enumerate(runs):
        rows[:, column] = _sampling.design_outcomes(model(_Design(seed, n, threads, b_lo, b_hi)), n)
    return Sensitivity(*_sampling.sobol_indices(rows, factors, threads).T.copy())


def correlation(labels, matrix):
    """A Correlation: labels (1 to 4096 distinct labels) whose inputs move together with the
    rank correlations (Spearman) of matrix, k x k for k labels (sample_correlation_create).

    In a run of Simulations(..., correlation=c), each label of c takes its
    coordinate from a normal copula: z_i the normal score of the label's own
    uniform (its plan's), z' = L z with L the Cholesky factor of the scores'
    correlation 2 sin(pi rho / 6), and Phi(z'_i) the coordinate that
    Inputs.dist turns into a value of its distribution.  The first label
    keeps its own values.  For continuous distributions the achieved
    Spearman coefficients are the matrix's; ties of discrete ones lower
    them.  .labels and .matrix are read-only copies.

    ValueError for no labels, a label outside [0, 4095] or twice, a matrix
    of another shape, one that is not symmetric, not 1 on its diagonal or
    with an entry outside [-1, 1] or NaN (SAMPLING_ERROR_RANGE), and one
    whose normal scores' correlation is not positive definite
    (SAMPLING_ERROR_NOT_POSITIVE_DEFINITE: nearest_rank_correlation gives
    the nearest that is).
    """
    return _sampling.correlation(labels, matrix)


def nearest_correlation(m):
    """The correlation matrix nearest to the symmetric matrix m (k x k) in the Frobenius norm, as a
    new float64 array (array_nearest_correlation: Higham's alternating projections, a fixed rule, the
    same bits everywhere).  ValueError for a matrix that is not square, not symmetric, or with an
    entry NaN or infinite."""
    return _sampling.nearest_correlation(m)


def nearest_rank_correlation(r):
    """The rank correlation matrix nearest to r (k x k) whose normal scores' correlation is positive
    definite, as a new float64 array (sample_correlation_nearest): what correlation() accepts.  The
    repaired entries are not the ones asked for; a matrix already accepted may move by rounding.
    ValueError for what correlation() refuses of a matrix's form."""
    return _sampling.nearest_rank_correlation(r)


def rank_reorder(columns, rank_correlation, seed, threads=0):
    """A copy of columns (an (n, k) array-like, each column a variable) with each column's values
    reordered so that the columns' rank correlations approach rank_correlation (k x k), by Iman and
    Conover's method (array_rank_reorder, shuffled by `seed`).  Each column keeps exactly its values;
    the same bits for any threads (0: every CPU).  The copy is in Fortran order (the C call's layout,
    column by column); the caller's array is left as it is.  One C call without the GIL: it sorts the
    columns, and Ctrl-C is seen once it returns.  ValueError for columns that are not 2-D, a matrix
    of another shape or that correlation() refuses, and a NaN in the columns."""
    return _sampling.rank_reorder(columns, rank_correlation, seed, threads)


def mean(values):
    """The mean as the library's array_mean: one accumulator in index order
    (so its last bits can differ from numpy.mean's pairwise sum)."""
    return _sampling.mean(values)


def quantiles(values, probabilities):
    """Quantiles by linear interpolation between order statistics (numpy.quantile's
    default method): h = (n - 1) p, j = floor(h), x[j] + (h - j) (x[j+1] - x[j]).

    probabilities: a float (gives a float) or an array (an array of its shape).
    Works on a copy (array_quantiles reorders; the caller's array is left as
    it is).  NaN for every p when values holds a NaN.  ValueError, as
    numpy.quantile, for no values and for a p that is NaN or outside [0, 1]
    (naming it: "probabilities[1] must be in [0, 1], got 50.0").
    """
    return _sampling.quantiles(values, probabilities)


def histogram(values, low, high, bins):
    """Counts in `bins` equal-width bins from low to high (the last bin includes
    high), and how many values were left out (outside or NaN): a Histogram
    (counts as uint64, left_out).  ValueError for bins < 1 or bounds that are
    not finite with low < high."""
    return Histogram(*_sampling.histogram(values, low, high, bins))


def histogram_edges(low, high, bins):
    """The bins + 1 edges histogram uses: low + i * ((high - low) / bins), the last exactly high.
    ValueError for what histogram refuses: bins < 1 or bounds that are not finite with low < high."""
    return _sampling.histogram_edges(low, high, bins)


def mean_interval(values, confidence=0.95):
    """The large-n interval of the mean, mean -+ z s / sqrt(n): an Interval (low, high).
    One value gives (-inf, inf); a NaN or an infinity in the data gives NaN.
    ValueError for no values or a confidence outside (0, 1)."""
    return Interval(*_sampling.mean_interval(values, confidence))


def quantile_interval(values, p, confidence=0.95):
    """The distribution-free interval of the p-quantile from two order statistics,
    with ranks from exact binomial sums: a QuantileInterval (low, high, coverage),
    coverage >= confidence.  Works on a copy.  Too few values for a side give
    -inf or inf there; a NaN in the data gives NaN.  ValueError for no values,
    p outside [0, 1] or a confidence outside (0, 1)."""
    return QuantileInterval(*_sampling.quantile_interval(values, p, confidence))


def rank_correlation(x, y):
    """Spearman's rank correlation, ties sharing their average rank.  NaN for fewer
    than 2 values, a NaN, or a constant array; ValueError for unequal lengths."""
    return _sampling.rank_correlation(x, y)


def normal_quantile(p):
    """The standard normal's inverse distribution function within 0.53 units in the
    last place, for a float (a float) or an array (an array of its shape)."""
    return _sampling.normal_quantile(p)


# Runs that stop when precise enough: the C library's loop and stopping rule
# (sample_model_until), with the simulations run by a NumPy model.
__all__ += ["until", "Precision", "Until"]

Precision = namedtuple("Precision", "half_width p confidence relative", defaults=(None, 0.95, False))
Precision.__doc__ = """What until stops at, sample_precision's target: the interval of the watched
estimate at `confidence` no wider than 2 * half_width, or with relative=True no
wider than 2 * half_width * |estimate| (0.01: +-1%).  p None watches the mean
(the interval of mean_interval around mean); a p in [0, 1] the p-quantile (the
interval of quantile_interval around quantiles(values, p)).

    Precision(0.01, p=0.95, relative=True)   # the 95th percentile to +-1%, at 95%
    Precision(50.0, confidence=0.9)          # the mean to +-50, at 90%
"""

Until = namedtuple("Until", "values met")
Until.__doc__ = """What until returns: values, the float64 outcomes of simulations 0 ..
len(values) - 1 (the count it stopped at), and met, whether the target was met
there (False: limit simulations were run without meeting it)."""


def until(model, seed, target, start, limit, threads=0, plan="random", plan_size=None, correlation=None):
    """Runs model(sims) on simulations 0 .. start - 1 of `seed`, then doubles the count
    (start, 2 start, 4 start, ..., capped at limit) until `target` (a Precision) is met.

    model(sims) gets a Simulations of the new simulations only (first = the last
    count, n = the new count less it) and returns their n outcomes, as sobol's
    model does.  The checks, the counts and the stopping rule are the C
    library's own (sample_model_until): the run stops at the count the same
    model in C stops at, and the outcomes are its bits.  Returns an
    Until(values, met): the outcomes of the simulations run, and whether the
    target was met (False when limit simulations were not enough).  `threads`
    (0: every CPU), plan, plan_size and correlation go to the Simulations:
    the run is then sample_run_until's with those fields (with the Sobol'
    plan, a start that is a power of two keeps every checked count balanced).

    Refused before the model is called: ValueError for start outside
    [1, limit], a target's p outside [0, 1], confidence outside (0, 1) or
    half_width not above 0 (NaN included), a seed outside 64 bits, the plan
    arguments Simulations refuses; TypeError for a target that is no
    Precision, a relative that is no bool or a correlation that is no
    Correlation.  During
    the run: ValueError, naming the count checked, when the outcomes hold a
    NaN (for the mean: or their mean or spread is not finite), and for a model
    that does not return n outcomes; what the model raises is raised as it is.
    Memory: limit doubles, had before the model is called (MemoryError when
    they cannot be), whose pages past the count it stops at are never
    written; for a quantile, a copy of the outcomes at each check.
    """
    if not isinstance(target, Precision):
        raise TypeError("until: target must be a sampling.Precision, not %s" % type(target).__name__)
    _sampling.check_plan(plan, plan_size, correlation)
    simulations = _functools.partial(Simulations, plan=plan, plan_size=plan_size, correlation=correlation)
    return Until(*_sampling.until(model, simulations, seed, *target, start, limit, threads))
