"""The C library's distributions as objects, as scipy.stats' frozen distributions.

One constructor a family, with the parameters of State's method of that
family in the same order (FAMILIES lists them): normal(mean, sigma),
gamma(alpha), pert(low, mode, high), ..., discrete(values, weights) (copies
of the arrays, kept by the object), and metalog(p, values, bounds=None),
the metalog through a few quantiles.  Each returns a Distribution:

    d = sampling.dist.normal(0.0, 1.0)
    d.cdf(1.96), d.sf(x), d.ppf([0.05, 0.95]), d.pdf(x), d.mean(), d.var(), d.std()
    d.sample(sampling.State(1), size=10**6)   # State(1).normal(0.0, 1.0, size=10**6)'s bits

cdf, sf, ppf (also quantile) and pdf give a float for a float and an array
of the argument's shape for any array-like, evaluated without the GIL on
`threads=` threads (0: every CPU; the same bits for any count).  The counts
and discrete (bernoulli, poisson, binomial, discrete) are
DiscreteDistributions: pdf is their probability mass, and pmf its other
name.  Every result is the bits of the C function (dist_cdf, dist_quantile,
...).  Parameters outside the family's domain raise ValueError naming the
family and the parameters ("normal: mean, sigma must be in the family's
domain, got mean=0.0, sigma=-1.0 (SAMPLING_ERROR_RANGE)").
"""

from ._sampling import dist as _dist

Distribution = _dist.Distribution
DiscreteDistribution = _dist.DiscreteDistribution
FAMILIES = _dist.FAMILIES

# The constructors the extension makes from the library's table of families.
globals().update({name: getattr(_dist, name) for name in FAMILIES})

__all__ = ["Distribution", "DiscreteDistribution", "FAMILIES", *FAMILIES]
