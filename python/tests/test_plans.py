"""Plans and correlations against the C library: Inputs.dist is
sample_input_dist in sample_run_model of the same run (c_reference's planned
model: a label drawn twice, its sampler after, a label drawn by its sampler
before, one drawn only where a mask holds), until with a plan is
sample_run_until's, rank_reorder is array_rank_reorder's; and their
refusals."""
import numpy as np
import pytest

import sampling
from conftest import bits, refused

D = sampling.dist
HOURS, RATE, COUNT, SHARE, DELAY = D.to(400, 1500), D.normal_from_90_ci(80, 120), D.poisson(4), \
    D.triangular(0, 0.2, 1), D.gamma(2.5)
# Labels 1, 0, 3 and 4 of the planned model move together (label 2 is alone).
LABELS = [1, 0, 3, 4]
MATRIX = [[1.0, 0.5, 0.2, -0.3], [0.5, 1.0, 0.1, 0.2], [0.2, 0.1, 1.0, 0.4], [-0.3, 0.2, 0.4, 1.0]]


def planned(sims):
    """c_reference's planned_rows in NumPy, its columns in its order."""
    x0, x3, x4 = sims.input(0), sims.input(3), sims.input(4)
    hours, again, after = x0.dist(HOURS), x0.dist(HOURS), x0.normal(0.0, 1.0)
    rate = sims.input(1).dist(RATE)
    before = [x3.unit_uniform(), x3.unit_uniform()]
    share, then = x3.dist(SHARE), x3.unit_uniform()
    delay_where_high = x4.dist(DELAY, where=rate > 100.0)
    return np.column_stack([hours, again, after, rate, sims.input(2).dist(COUNT), *before, share, then,
                            delay_where_high, x4.dist(DELAY)])


def run_args(plan, plan_size, correlated):
    """The RUN arguments of c_reference: the plan's code, its block size, the correlation."""
    k = len(LABELS) if correlated else 0
    entries = [repr(x) for row in MATRIX for x in row] if correlated else []
    return [sampling.PLANS.index(plan), plan_size or 0, k, *(LABELS if correlated else []), *entries]


def correlation_of(correlated):
    return sampling.correlation(LABELS, MATRIX) if correlated else None


# (what, seed, first, n, plan, plan_size, correlated, threads): 5000
# simulations draw each label in several pieces (Ctrl-C is seen between
# them); Latin blocks that straddle first, a block of one, and Sobol'
# points from a first that is no power of two.
RUNS = [
    ("plain", 2026, 0, 300, "random", None, False, 0),
    ("random, correlated", 2026, 5, 3000, "random", None, True, 0),
    ("latin", 7, 37, 5000, "latin", 100, False, 0),
    ("latin of 1, one thread", 7, 0, 300, "latin", 1, False, 1),
    ("latin, correlated", 9, 1000, 1000, "latin", 64, True, 0),
    ("sobol", 11, 0, 1024, "sobol", None, False, 0),
    ("sobol, correlated", 11, 777, 5000, "sobol", None, True, 0),
]


@pytest.mark.parametrize("what, seed, first, n, plan, plan_size, correlated, threads", RUNS,
                         ids=[r[0] for r in RUNS])
def test_dist_is_sample_input_dist_in_the_same_run(c_reference, what, seed, first, n, plan, plan_size,
                                                   correlated, threads):
    sims = sampling.Simulations(seed, n, first=first, threads=threads, plan=plan, plan_size=plan_size,
                                correlation=correlation_of(correlated))
    got = planned(sims)
    expected = np.array(c_reference("planned", seed, first, n, *run_args(plan, plan_size, correlated)))
    for column in range(expected.shape[1]):
        np.testing.assert_array_equal(bits(got[:, column]), expected[:, column], err_msg="column %d" % column)


def cost(sims):
    return sims.input(0).dist(HOURS) * sims.input(1).dist(RATE)


@pytest.mark.parametrize("plan, plan_size, correlated", [("latin", 100, False), ("sobol", None, False),
                                                         ("random", None, True)])
def test_until_with_a_plan_is_sample_run_until(c_reference, plan, plan_size, correlated):
    target = sampling.Precision(0.005, p=0.9, relative=True)
    got = sampling.until(cost, 2026, target, 1024, 100_000, plan=plan, plan_size=plan_size,
                         correlation=correlation_of(correlated))
    (status, done), outcomes = c_reference("until", 2026, 0.9, 0.95, 0.005, 1, 1024, 100_000,
                                           *run_args(plan, plan_size, correlated))
    assert (len(got.values), got.met) == (int(done), int(status) == 0)
    assert len(got.values) > 1024  # more than one range ran
    np.testing.assert_array_equal(bits(got.values), outcomes)


def test_rank_reorder_is_array_rank_reorders_and_keeps_each_columns_values(c_reference):
    n, target = 2000, np.array([[1.0, 0.6, -0.4], [0.6, 1.0, 0.0], [-0.4, 0.0, 1.0]])
    columns = np.column_stack([sampling.State(j + 1).unit_normal(size=n) for j in range(3)])
    given = columns.copy()
    got = sampling.rank_reorder(columns, target, seed=5)
    expected = c_reference("reorder", 5, n, 3, *map(repr, target.ravel()))
    for j in range(3):
        np.testing.assert_array_equal(bits(got[:, j]), expected[j], err_msg="column %d" % j)
        np.testing.assert_array_equal(np.sort(got[:, j]), np.sort(given[:, j]))
        for i in range(j):
            assert abs(sampling.rank_correlation(got[:, i], got[:, j]) - target[i, j]) < 0.05
    np.testing.assert_array_equal(columns, given)  # the caller's array as it was
    one_thread = sampling.rank_reorder(columns.tolist(), target, 5, threads=1)
    np.testing.assert_array_equal(bits(one_thread), bits(got))


def test_the_nearest_matrices():
    """Higham's example (2002): the nearest correlation matrix to a matrix
    that is not one; a rank correlation whose scores are not positive
    definite repaired into one correlation() takes; the arguments left as
    they were."""
    m = np.array([[1.0, 1.0, 0.0], [1.0, 1.0, 1.0], [0.0, 1.0, 1.0]])
    near = sampling.nearest_correlation(m)
    higham = [[1, 0.7607, 0.1573], [0.7607, 1, 0.7607], [0.1573, 0.7607, 1]]
    np.testing.assert_allclose(near, higham, atol=1e-4)
    np.testing.assert_array_equal(m, [[1.0, 1.0, 0.0], [1.0, 1.0, 1.0], [0.0, 1.0, 1.0]])
    np.testing.assert_allclose(sampling.nearest_correlation(near), near, atol=1e-12)
    bad = [[1.0, 0.9, -0.9], [0.9, 1.0, 0.9], [-0.9, 0.9, 1.0]]
    with pytest.raises(ValueError, match="NOT_POSITIVE_DEFINITE"):
        sampling.correlation([0, 1, 2], bad)
    repaired = sampling.nearest_rank_correlation(bad)
    assert repaired.dtype == np.float64 and repaired.shape == (3, 3)
    np.testing.assert_array_equal(sampling.correlation([0, 1, 2], repaired).matrix, repaired)


def test_a_correlation_keeps_read_only_copies():
    matrix = np.array(MATRIX)
    c = sampling.correlation(np.array(LABELS), matrix)
    matrix[0, 1] = matrix[1, 0] = 0.0
    assert c.labels.tolist() == LABELS and c.matrix.tolist() == MATRIX
    with pytest.raises(ValueError):
        c.matrix[0, 0] = 2.0
    assert repr(c).startswith("correlation(labels=[1, 0, 3, 4], matrix=[[ 1. ,  0.5,  0.2, -0.3], [")


E = sampling.Simulations(1, 10, plan="latin", plan_size=5).input(0)
NOT_PD = [[1.0, 0.9, -0.9], [0.9, 1.0, 0.9], [-0.9, 0.9, 1.0]]
RANK_MATRIX = "a rank correlation matrix: symmetric, 1 on the diagonal, every entry in [-1, 1], got "

# (what, call, exception, its message or the words of it that the case is about)
CASES = [
    ("unknown plan", lambda: sampling.Simulations(1, 10, plan="lhs"), ValueError,
     "plan must be 'random', 'latin' or 'sobol', got 'lhs'"),
    ("plan a number", lambda: sampling.Simulations(1, 10, plan=1), TypeError,
     "plan must be a str, not int, got 1"),
    ("Latin without its size", lambda: sampling.Simulations(1, 10, plan="latin"), ValueError,
     "plan_size must be an int in [1, 2**31 - 1] with plan 'latin' (its block size), got None "
     "(SAMPLING_ERROR_RANGE)"),
    ("Latin of 0", lambda: sampling.Simulations(1, 10, plan="latin", plan_size=0), ValueError,
     "plan_size must be an int in [1, 2**31 - 1], got 0 (SAMPLING_ERROR_RANGE)"),
    ("a size with Sobol'", lambda: sampling.Simulations(1, 10, plan="sobol", plan_size=8), ValueError,
     "plan_size must be None with plan 'sobol' (only 'latin' takes a block size), got 8"),
    ("a correlation that is a matrix", lambda: sampling.Simulations(1, 10, correlation=np.eye(2)), TypeError,
     "correlation must be a sampling.Correlation or None, not ndarray"),
    ("until's plan, before the model", lambda: sampling.until(None, 1, sampling.Precision(1.0), 10, 10,
                                                              plan="halton"), ValueError, "plan must be"),
    ("dist of no distribution", lambda: E.dist(1.0), TypeError, "incompatible function arguments"),
    ("dist's mask of another size", lambda: E.dist(HOURS, where=np.ones(9, dtype=bool)), ValueError,
     "where must be a boolean array of 10 elements (one a state), got an array of 9 elements"),
    ("not symmetric", lambda: sampling.correlation([0, 1], [[1, 0.5], [0.4, 1]]), ValueError,
     "matrix must be " + RANK_MATRIX + "[[1. , 0.5], [0.4, 1. ]] (SAMPLING_ERROR_RANGE)"),
    ("diagonal not 1", lambda: sampling.correlation([0, 1], [[1, 0], [0, 0.9]]), ValueError, RANK_MATRIX),
    ("entry past 1", lambda: sampling.correlation([0, 1], [[1, 1.5], [1.5, 1]]), ValueError, RANK_MATRIX),
    ("NaN entry", lambda: sampling.correlation([0, 1], [[1, np.nan], [np.nan, 1]]), ValueError, RANK_MATRIX),
    ("not positive definite", lambda: sampling.correlation([0, 1, 2], NOT_PD), ValueError,
     "matrix must be a rank correlation whose normal scores' correlation is positive definite "
     "(sampling.nearest_rank_correlation gives the nearest that is), got [[ 1. ,  0.9, -0.9], "
     "[ 0.9,  1. ,  0.9], [-0.9,  0.9,  1. ]] (SAMPLING_ERROR_NOT_POSITIVE_DEFINITE)"),
    ("matrix of another size", lambda: sampling.correlation([0, 1], np.eye(3)), ValueError,
     "matrix must be a 2 x 2 matrix (a row and a column for each label), got an array of shape (3, 3)"),
    ("matrix not square", lambda: sampling.correlation([0, 1], [1.0, 0.0]), ValueError,
     "got an array of shape (2,)"),
    ("matrix of strings", lambda: sampling.correlation([0], [["1"]]), TypeError,
     "matrix must be an array of real numbers, got an array of dtype <U1"),
    ("no labels", lambda: sampling.correlation([], []), ValueError,
     "labels must be a sequence of 1 to 4096 distinct labels, got [] (SAMPLING_ERROR_COUNT)"),
    ("labels in 2-D", lambda: sampling.correlation([[0, 1]], np.eye(2)), ValueError,
     "labels must be a sequence of 1 to 4096 distinct labels, got an array of shape (1, 2)"),
    ("a label twice", lambda: sampling.correlation([3, 5, 3], np.eye(3)), ValueError,
     "labels must be a sequence of 1 to 4096 distinct labels, got [3, 5, 3] (3 twice) "
     "(SAMPLING_ERROR_RANGE)"),
    ("a label past the last", lambda: sampling.correlation([0, 4096], np.eye(2)), ValueError,
     "labels[1] must be an int in [0, 4095], got 4096 (SAMPLING_ERROR_RANGE)"),
    ("a float label", lambda: sampling.correlation([0.5], np.eye(1)), TypeError,
     "labels[0] must be an int, not float64, got 0.5"),
    ("nearest of no square", lambda: sampling.nearest_correlation(np.ones((2, 3))), ValueError,
     "m must be a k x k matrix, k >= 1, got an array of shape (2, 3)"),
    ("nearest of no symmetric", lambda: sampling.nearest_correlation([[1, 2], [3, 1]]), ValueError,
     "m must be a symmetric matrix of finite numbers, got [[1., 2.], [3., 1.]] (SAMPLING_ERROR_RANGE)"),
    ("nearest of an infinity", lambda: sampling.nearest_correlation([[1, np.inf], [np.inf, 1]]), ValueError,
     "m must be a symmetric matrix of finite numbers"),
    ("nearest rank of no symmetric", lambda: sampling.nearest_rank_correlation([[1, 0.2], [0.3, 1]]),
     ValueError, "r must be " + RANK_MATRIX),
    ("reorder of one column", lambda: sampling.rank_reorder(np.ones(5), np.eye(1), 1), ValueError,
     "columns must be an (n, k) array, each of its k >= 1 columns a variable, got an array of shape (5,)"),
    ("reorder toward another size", lambda: sampling.rank_reorder(np.ones((5, 2)), np.eye(3), 1), ValueError,
     "rank_correlation must be a 2 x 2 matrix (a row and a column for each column of columns), "
     "got an array of shape (3, 3)"),
    ("reorder of a NaN", lambda: sampling.rank_reorder([[1, 2], [np.nan, 1], [3, 4]], np.eye(2), 1),
     ValueError,
     "columns[1, 0] must be a number (the columns are ranked), got nan (SAMPLING_ERROR_NAN)"),
    ("reorder toward no positive definite", lambda: sampling.rank_reorder(np.ones((4, 3)), NOT_PD, 1),
     ValueError, "rank_correlation must be a rank correlation whose normal scores' correlation is positive"),
    ("reorder's seed", lambda: sampling.rank_reorder(np.ones((4, 1)), np.eye(1), -1), ValueError,
     "seed must be an int in [0, 2**64 - 1], got -1"),
]


@pytest.mark.parametrize("what, call, exception, words", CASES, ids=[c[0] for c in CASES])
def test_refusals_name_the_argument(what, call, exception, words):
    refused(call, exception, words)


def test_a_refused_dist_leaves_the_label_as_it_was():
    """A refused mask moves nothing: the label's first dist afterwards still
    takes its coordinate."""
    sims = sampling.Simulations(4, 50, plan="latin", plan_size=50)
    with pytest.raises(ValueError):
        sims.input(2).dist(HOURS, where=np.ones(3, dtype=bool))
    fresh = sampling.Simulations(4, 50, plan="latin", plan_size=50).input(2)
    np.testing.assert_array_equal(bits(sims.input(2).dist(HOURS)), bits(fresh.dist(HOURS)))
    np.testing.assert_array_equal(sims.input(2).states, fresh.states)
