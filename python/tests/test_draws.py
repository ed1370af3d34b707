"""State's draws against the C library: every sampler's scalar and size= forms
give the bits of the C single draw in a loop, and leave the state where it does."""
import numpy as np
import pytest

import sampling
from conftest import bits, digest

# Every sampler of the module, with parameters that reach its branches
# (gamma below 1 takes the boost; beta and laplace draw two gammas).
CASES = [
    ("unit_uniform", ()),
    ("uniform", (-3.0, 5.5)),
    ("unit_normal", ()),
    ("normal", (10.0, 2.5)),
    ("lognormal", (0.5, 1.25)),
    ("normal_from_90_ci", (80.0, 120.0)),
    ("to", (400.0, 1500.0)),
    ("gamma", (2.5,)),
    ("gamma", (0.4,)),
    ("beta", (300.0, 500.0)),
    ("beta", (0.5, 2.0)),
    ("laplace", (18.0, 4.0)),
    ("pert", (0.0, 2.0, 10.0)),
    ("triangular", (1.0, 3.0, 3.0)),
    ("bernoulli", (0.3,)),
    ("exponential", (2.0,)),
    ("weibull", (0.5, 2.0)),
    ("poisson", (3.0,)),
    ("poisson", (1000.0,)),
    ("binomial", (20.0, 0.3)),
    ("binomial", (1000.0, 0.8)),
    ("student_t", (3.0,)),
]
IDS = ["%s%s" % (name, params) for name, params in CASES]
SEED = 2026


def expected(c_reference, name, params, n, seed=SEED):
    """(state, digest, first 8 draws) of n draws of the C sampler in a loop."""
    (line,) = c_reference("draws", name, n, seed, *map(repr, params))
    return int(line[0]), int(line[1]), line[2:]


def test_every_sampler_has_a_case():
    assert sorted(set(name for name, _ in CASES)) == sorted(sampling.SAMPLERS)
    for name in sampling.SAMPLERS:
        assert callable(getattr(sampling.State, name)) and callable(getattr(sampling.Inputs, name))


@pytest.mark.parametrize("name, params", CASES, ids=IDS)
def test_scalar_draws_are_the_c_draws(c_reference, name, params):
    s = sampling.State(SEED)
    draws = [getattr(s, name)(*params) for _ in range(50)]
    assert all(type(x) is float for x in draws)
    state, d, first = expected(c_reference, name, params, 50)
    assert (s.state, digest(draws)) == (state, d)
    np.testing.assert_array_equal(bits(draws[:8]), first)


# 600,000 draws reach the threaded path of every fill (uniforms split from
# 2**19 draws on); 1, 3 and every CPU must give the same array and state.
@pytest.mark.parametrize("threads", [1, 3, 0])
@pytest.mark.parametrize("name, params", CASES, ids=IDS)
def test_fills_are_the_c_draws(c_reference, name, params, threads):
    n = 600_000
    s = sampling.State(SEED)
    a = getattr(s, name)(*params, size=n, threads=threads)
    assert a.dtype == np.float64 and a.shape == (n,) and a.flags.c_contiguous
    state, d, first = expected(c_reference, name, params, n)
    assert (s.state, digest(a)) == (state, d)
    np.testing.assert_array_equal(bits(a[:8]), first)


# A fill runs in pieces (Ctrl-C is seen between them), each going on from
# the state the last left, which is the same as one fill: consecutive fills
# of any sizes are one fill, for every sampler.
@pytest.mark.parametrize("name, params", CASES, ids=IDS)
def test_consecutive_fills_are_one_fill(name, params):
    whole, s = sampling.State(SEED), sampling.State(SEED)
    one = getattr(whole, name)(*params, size=30_000)
    parts = [getattr(s, name)(*params, size=size) for size in (1, 7, 4093, 25_899)]
    np.testing.assert_array_equal(bits(np.concatenate(parts)), bits(one))
    assert s.state == whole.state


# A draw whose cost the library does not state starts with a piece of
# FIRST_PIECE draws, each later one at most PIECE_GROWTH times the last,
# which these reach.  Sizes on either side of the first pieces' ends must
# give the bits and state of one loop of single draws.
def piece_ends():
    first, growth = sampling._sampling.FIRST_PIECE, sampling._sampling.PIECE_GROWTH
    return [first, first + first * growth, first + first * growth + first * growth**2]


PIECE_SIZES = sorted({end + d for end in piece_ends() for d in (-1, 0, 1)} | {1})
PIECE_CASES = [("student_t", (3.0,)), ("gamma", (0.4,)), ("poisson", (1000.0,))]


@pytest.mark.parametrize("n", PIECE_SIZES)
@pytest.mark.parametrize("name, params", PIECE_CASES, ids=[name for name, _ in PIECE_CASES])
def test_fills_across_the_pieces_ends_are_the_c_draws(c_reference, name, params, n):
    s = sampling.State(SEED)
    a = getattr(s, name)(*params, size=n)
    assert (s.state, digest(a)) == expected(c_reference, name, params, n)[:2]


def test_a_fill_goes_on_from_scalar_draws(c_reference):
    s = sampling.State(SEED)
    head = [s.normal(1.0, 2.0) for _ in range(3)]
    tail = s.normal(1.0, 2.0, size=5)
    state, d, _ = expected(c_reference, "normal", (1.0, 2.0), 8)
    assert (s.state, digest(head + list(tail))) == (state, d)


def test_size_zero_draws_nothing():
    s = sampling.State(SEED)
    assert s.gamma(2.0, size=0).shape == (0,) and s.state == SEED


def test_jump_is_as_many_steps(c_reference):
    s = sampling.State(SEED)
    s.jump(1000)
    assert s.state == expected(c_reference, "unit_uniform", (), 1000)[0]
    s.jump(2**64 - 1)  # the period
    assert s.state == expected(c_reference, "unit_uniform", (), 1000)[0]


@pytest.mark.parametrize("value", [0, 1, 2**63, 2**64 - 1, np.uint64(2**64 - 1)])
def test_state_reads_back_every_64_bit_value(value):
    s = sampling.State(value)
    assert s.state == int(value)
    s.state = 12345
    assert s.state == 12345


def test_zero_state_draws_as_its_replacement():
    assert sampling.State(0).unit_normal() == sampling.State(0x9E3779B97F4A7C15).unit_normal()


def test_state_without_seed_replays_from_its_state():
    s = sampling.State()
    t = sampling.State(s.state)
    assert s.to(1.0, 2.0) == t.to(1.0, 2.0)


DISCRETE = ([1.0, 2.5, 7.0, 10.0], [0.1, 0.4, 0.2, 0.3])
# c_reference takes discrete's parameters as k, the k values, the k weights.
DISCRETE_PARAMS = (len(DISCRETE[0]), *DISCRETE[0], *DISCRETE[1])


@pytest.mark.parametrize("threads", [1, 0])
def test_discrete_is_the_c_draw(c_reference, threads):
    s = sampling.State(SEED)
    draws = [s.discrete(*DISCRETE) for _ in range(50)]
    assert (s.state, digest(draws)) == expected(c_reference, "discrete", DISCRETE_PARAMS, 50)[:2]
    s = sampling.State(SEED)
    a = s.discrete(*DISCRETE, size=600_000, threads=threads)
    assert (s.state, digest(a)) == expected(c_reference, "discrete", DISCRETE_PARAMS, 600_000)[:2]
    for n in piece_ends():
        s = sampling.State(SEED)
        a = s.discrete(*DISCRETE, size=n + 1, threads=threads)
        assert (s.state, digest(a)) == expected(c_reference, "discrete", DISCRETE_PARAMS, n + 1)[:2]
    for values, weights in (([1.0], [0.5, 0.5]), ([], [])):
        with pytest.raises(ValueError):
            s.discrete(values, weights)
