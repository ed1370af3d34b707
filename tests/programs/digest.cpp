// Prints a 64-bit digest of the bits of a million draws of every sampler
// (and of a few array statistics) from fixed seeds, one line per sampler.
// Builds with other optimisation levels, instruction sets or compilers must
// print the same lines: any difference is a changed bit somewhere.  A line
// names a family of the registry and its parameters.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "family_registry.h"
#include "sampling/sampling.h"

namespace {

// FNV-1a over the 8 bytes of each value.
struct digest {
    uint64_t h = 0xcbf29ce484222325u;
    void add(uint64_t word) {
        for (int i = 0; i < 8; ++i) {
            h ^= (word >> (8 * i)) & 0xFF;
            h *= 0x100000001b3u;
        }
    }
    void add(double x) {
        uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        add(b);
    }
};

using one_draw = std::function<double(uint64_t *)>;
using draws = std::vector<std::pair<const char *, one_draw>>;
using one_fill = std::function<void(double *, int, uint64_t *)>;

// The family's parameters, checked against its count.
std::vector<double> checked(const sampling::detail::family &f, std::vector<double> params) {
    if (!sampling::detail::params_fit(f, params.data(), params.size())) {
        std::fprintf(stderr, "digest: wrong parameters for %s\n", f.name);
        std::exit(2);
    }
    return params;
}

// The single draw of a family at these parameters.
one_draw drawn(const char *name, std::vector<double> params) {
    const sampling::detail::family &f = sampling::detail::family_named(name);
    return [&f, p = checked(f, std::move(params))](uint64_t *s) { return f.draw(p.data(), s); };
}

// The fill of a family at these parameters, on every CPU.
one_fill filled(const char *name, std::vector<double> params) {
    const sampling::detail::family &f = sampling::detail::family_named(name);
    return [&f, p = checked(f, std::move(params))](double *out, int n, uint64_t *s) {
        f.fill(p.data(), out, n, 0, s);
    };
}

// One line a sampler: a million draws from the seed 1000, the state after
// them, and their mean and standard deviation.
void print_digests(const draws &samplers, std::vector<double> &x) {
    const int n = static_cast<int>(x.size());
    for (const auto &[name, draw] : samplers) {
        uint64_t seed = 1000;
        for (double &v : x) v = draw(&seed);
        digest d;
        for (double v : x) d.add(v);
        d.add(seed);
        d.add(array_mean(x.data(), n));
        d.add(array_std(x.data(), n));
        std::printf("%-18s %016llx\n", name, static_cast<unsigned long long>(d.h));
    }
}

// A fill's array and final state from the seed 1000.
void print_fill_digest(const char *name, std::vector<double> &x, const one_fill &f) {
    uint64_t seed = 1000;
    f(x.data(), static_cast<int>(x.size()), &seed);
    digest d;
    for (double v : x) d.add(v);
    d.add(seed);
    std::printf("%-18s %016llx\n", name, static_cast<unsigned long long>(d.h));
}

double pick_normal(uint64_t *s) { return sample_normal(5, 2, s); }
double pick_gamma(uint64_t *s) { return sample_gamma(3, s); }
double pick_uniform(uint64_t *s) { return sample_unit_uniform(s); }

}  // namespace

int main() {
    const int n = 1000000;
    std::vector<double> x(n);
    print_digests(
        {
            {"unit_uniform", drawn("unit_uniform", {})},
            {"unit_normal", drawn("unit_normal", {})},
            {"uniform", drawn("uniform", {-3, 11})},
            {"normal", drawn("normal", {1, 4})},
            {"lognormal", drawn("lognormal", {0.5, 1.5})},
            {"normal_from_90_ci", drawn("normal_from_90_ci", {-2, 9})},
            {"to", drawn("to", {10, 10000})},
            {"gamma_0.5", drawn("gamma", {0.5})},
            {"gamma_1", drawn("gamma", {1})},
            {"gamma_2.5", drawn("gamma", {2.5})},
            {"beta_2_3", drawn("beta", {2, 3})},
            {"beta_300_500", drawn("beta", {300, 500})},
            {"laplace_7_3", drawn("laplace", {7, 3})},
            {"mixture",
             [](uint64_t *s) {
                 static const sampler_fn f[] = {pick_normal, pick_gamma, pick_uniform};
                 static const double w[] = {0.5, 0.3, 0.2};
                 return sample_mixture(f, w, 3, s);
             }},
        },
        x);
    print_fill_digest("fill_beta_40_60", x, filled("beta", {40, 60}));
    // The elicited distributions, each algorithm's regimes among them.
    print_digests(
        {
            {"pert_2_5_12", drawn("pert", {2, 5, 12})},
            {"triangular_2_5_12", drawn("triangular", {2, 5, 12})},
            {"discrete", drawn("discrete", sampling::detail::discrete_params({1, 2.5, 7}, {0.2, 0.5, 0.3}))},
            {"bernoulli_0.3", drawn("bernoulli", {0.3})},
            {"exponential_2", drawn("exponential", {2})},
            {"weibull_1.5_3", drawn("weibull", {1.5, 3})},
            {"poisson_0.5", drawn("poisson", {0.5})},
            {"poisson_9.9", drawn("poisson", {9.9})},
            {"poisson_10", drawn("poisson", {10})},
            {"poisson_1e7", drawn("poisson", {1e7})},
            {"binomial_20_0.3", drawn("binomial", {20, 0.3})},
            {"binomial_1000_0.3", drawn("binomial", {1000, 0.3})},
            {"binomial_1000_0.8", drawn("binomial", {1000, 0.8})},
            {"student_t_0.5", drawn("student_t", {0.5})},
            {"student_t_3", drawn("student_t", {3})},
        },
        x);
    print_fill_digest("fill_pert_0_5_10", x, filled("pert", {0, 5, 10}));
    print_fill_digest("fill_poisson_3", x, filled("poisson", {3}));
    return 0;
}
