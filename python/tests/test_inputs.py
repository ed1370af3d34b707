"""Simulations and Inputs against the C library: a label's states are
sample_input_state's, each draw is the C sampler's from every state, repeated
draws continue the streams, and a NumPy model equals the C model run by
sample_model_inputs."""
import numpy as np
import pytest

import sampling
from conftest import bits

# (seed, first, n, label, threads): label 0 (sample_model's stream), the
# last label, a zero seed, simulations far into the seed's range, and
# enough simulations for several threads.
RUNS = [
    (2026, 0, 300, 0, 0),
    (7, 123_456, 300, 4095, 0),
    (0, 0, 300, 1, 1),
    (99, 2**32 - 300, 300, 17, 0),
    (2026, 5, 20_000, 3, 0),
]
SAMPLERS = [("to", (400.0, 1500.0)), ("gamma", (2.5,)), ("laplace", (18.0, 4.0)), ("unit_uniform", ())]


def c_draws(c_reference, name, params, seed, first, n, label, k):
    """k draws of each simulation's label in C, and the states after them."""
    lines = c_reference("inputs", name, seed, first, n, label, k, *map(repr, params))
    words = np.array(lines)
    return words[:, :k], words[:, k]


@pytest.mark.parametrize("name, params", SAMPLERS)
@pytest.mark.parametrize("seed, first, n, label, threads", RUNS)
def test_draws_are_sample_input_state_and_the_c_sampler(c_reference, name, params, seed, first, n, label,
                                                        threads):
    x = sampling.Simulations(seed, n, first=first, threads=threads).input(label)
    draws = [getattr(x, name)(*params) for _ in range(3)]  # each call goes on from the last
    expected, states = c_draws(c_reference, name, params, seed, first, n, label, 3)
    for k in range(3):
        np.testing.assert_array_equal(bits(draws[k]), expected[:, k], err_msg="draw %d" % k)
    np.testing.assert_array_equal(x.states, states)


@pytest.mark.parametrize("name, params", [("gamma", (0.4,)), ("binomial", (20.0, 0.3))])
def test_draws_and_states_across_the_pieces_ends_are_the_c_ones(c_reference, name, params):
    """The label's states and each draw run in pieces of rows (Ctrl-C is seen
    between them); where the library states no cost of a draw, the first of
    FIRST_PIECE rows, the next at most PIECE_GROWTH times as many: rows on
    either side of their ends are C's."""
    first, growth = sampling._sampling.FIRST_PIECE, sampling._sampling.PIECE_GROWTH
    n = first + first * growth + 1
    x = sampling.Simulations(2026, n, first=7).input(5)
    _, states = c_draws(c_reference, name, params, 2026, 7, n, 5, 0)
    np.testing.assert_array_equal(x.states, states)
    draws = [getattr(x, name)(*params) for _ in range(2)]
    expected, states = c_draws(c_reference, name, params, 2026, 7, n, 5, 2)
    for k in range(2):
        np.testing.assert_array_equal(bits(draws[k]), expected[:, k], err_msg="draw %d" % k)
    np.testing.assert_array_equal(x.states, states)


def test_the_states_before_any_draw_are_sample_input_state(c_reference):
    x = sampling.Simulations(5, 40, first=3).input(9)
    _, states = c_draws(c_reference, "unit_uniform", (), 5, 3, 40, 9, 0)
    np.testing.assert_array_equal(x.states, states)


def test_a_label_is_one_object_in_its_simulations():
    sims = sampling.Simulations(2026, 10)
    assert sims.input(3) is sims.input(3) and sims.input(3) is not sims.input(4)
    a = sims.input(3).normal(0.0, 1.0)
    b = sims.input(3).normal(0.0, 1.0)
    fresh = sampling.Simulations(2026, 10).input(3)
    np.testing.assert_array_equal(bits(a), bits(fresh.normal(0.0, 1.0)))
    np.testing.assert_array_equal(bits(b), bits(fresh.normal(0.0, 1.0)))


def test_a_masked_draw_leaves_the_other_states_as_they_were():
    x = sampling.Simulations(2026, 9000).input(2)
    whole = sampling.Simulations(2026, 9000).input(2).gamma(3.0)
    before = x.states
    mask = np.arange(9000) % 3 == 0
    part = x.gamma(3.0, where=mask)
    np.testing.assert_array_equal(bits(part[mask]), bits(whole[mask]))
    assert np.isnan(part[~mask]).all()
    np.testing.assert_array_equal(x.states[~mask], before[~mask])
    assert (x.states[mask] != before[mask]).all()


def plan_b(sims):
    """c_reference's plan_b in NumPy: the handover's cost drawn only where it happens."""
    cost = sims.input(0).to(300, 1100) * sims.input(1).normal_from_90_ci(95, 135)
    handover = sims.input(2)
    happens = handover.unit_uniform() < 0.3
    extra = handover.to(2000, 8000, where=happens)
    cost[happens] += extra[happens]
    return cost


@pytest.mark.parametrize("seed, first, n", [(2026, 0, 30_000), (11, 1000, 500)])
def test_a_numpy_model_is_the_c_model(c_reference, seed, first, n):
    (expected,) = c_reference("plans", seed, first, n)
    np.testing.assert_array_equal(bits(plan_b(sampling.Simulations(seed, n, first=first))), expected)


def test_label_zero_alone_is_sample_models_stream(c_reference):
    # Simulation i's label 0 starts where sample_model's simulation i does:
    # the mixed seed jumped by i * 2**32 steps.
    x = sampling.Simulations(2026, 4, first=2).input(0)
    for i, state in enumerate(x.states):
        s = sampling.State(sampling.seed(2026))
        s.jump((2 + i) << 32)
        assert s.state == int(state)
    assert sampling.seed(0) == 0xE220A8397B1DCDAF  # splitmix64's first output from 0


def test_parameters_may_be_one_a_state():
    """An array parameter gives element i its own value: the same draws as
    one-state-at-a-time scalar draws, and a wrong length is refused."""
    sims = sampling.Simulations(31, 500)
    p = sims.input(0).unit_uniform()
    late = sims.input(1).bernoulli(p)
    mean = sims.input(2).poisson(p * 20.0)
    one_by_one = sampling.Simulations(31, 500)
    states_1 = one_by_one.input(1).states
    states_2 = one_by_one.input(2).states
    for i in (0, 1, 17, 499):
        s1 = sampling.State(int(states_1[i]))
        s2 = sampling.State(int(states_2[i]))
        assert bits(np.array([late[i], mean[i]])).tolist() == bits(
            np.array([s1.bernoulli(float(p[i])), s2.poisson(float(p[i] * 20.0))])).tolist()
    with pytest.raises(ValueError):
        sims.input(3).normal(np.zeros(499), 1.0)


def test_discrete_draws_from_every_state(c_reference):
    """Inputs.discrete is sample_discrete from each state (c_reference
    takes its parameters as k, the k values, the k weights)."""
    values, weights = [1.0, 2.5, 7.0, 10.0], [0.1, 0.4, 0.2, 0.3]
    x = sampling.Simulations(2026, 300, first=5).input(7)
    draws = [x.discrete(values, weights) for _ in range(2)]
    expected, states = c_draws(c_reference, "discrete", (len(values), *values, *weights), 2026, 5, 300, 7, 2)
    for k in range(2):
        np.testing.assert_array_equal(bits(draws[k]), expected[:, k])
    np.testing.assert_array_equal(x.states, states)
