// Prints a 64-bit digest of the bits of a million draws of every sampler
// (and of a few array statistics) from fixed seeds, one line per sampler.
// Builds with other optimisation levels, instruction sets or compilers must
// print the same lines: any difference is a changed bit somewhere.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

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

using draws = std::vector<std::pair<const char *, std::function<double(uint64_t *)>>>;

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
template <typename Fill>
void print_fill_digest(const char *name, std::vector<double> &x, Fill fill) {
    uint64_t seed = 1000;
    fill(x.data(), static_cast<int>(x.size()), &seed);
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
            {"unit_uniform", sample_unit_uniform},
            {"unit_normal", sample_unit_normal},
            {"uniform", [](uint64_t *s) { return sample_uniform(-3, 11, s); }},
            {"normal", [](uint64_t *s) { return sample_normal(1, 4, s); }},
            {"lognormal", [](uint64_t *s) { return sample_lognormal(0.5, 1.5, s); }},
            {"normal_from_90_ci", [](uint64_t *s) { return sample_normal_from_90_ci(-2, 9, s); }},
            {"to", [](uint64_t *s) { return sample_to(10, 10000, s); }},
            {"gamma_0.5", [](uint64_t *s) { return sample_gamma(0.5, s); }},
            {"gamma_1", [](uint64_t *s) { return sample_gamma(1, s); }},
            {"gamma_2.5", [](uint64_t *s) { return sample_gamma(2.5, s); }},
            {"beta_2_3", [](uint64_t *s) { return sample_beta(2, 3, s); }},
            {"beta_300_500", [](uint64_t *s) { return sample_beta(300, 500, s); }},
            {"laplace_7_3", [](uint64_t *s) { return sample_laplace(7, 3, s); }},
            {"mixture",
             [](uint64_t *s) {
                 static const sampler_fn f[] = {pick_normal, pick_gamma, pick_uniform};
                 static const double w[] = {0.5, 0.3, 0.2};
                 return sample_mixture(f, w, 3, s);
             }},
        },
        x);
    print_fill_digest("fill_beta_40_60", x, [](double *out, int count, uint64_t *s) {
        sample_fill_beta(40, 60, out, count, 0, s);
    });
    // The elicited distributions, each algorithm's regimes among them.
    print_digests(
        {
            {"pert_2_5_12", [](uint64_t *s) { return sample_pert(2, 5, 12, s); }},
            {"triangular_2_5_12", [](uint64_t *s) { return sample_triangular(2, 5, 12, s); }},
            {"discrete",
             [](uint64_t *s) {
                 static const double v[] = {1, 2.5, 7}, w[] = {0.2, 0.5, 0.3};
                 return sample_discrete(v, w, 3, s);
             }},
            {"bernoulli_0.3", [](uint64_t *s) { return sample_bernoulli(0.3, s); }},
            {"exponential_2", [](uint64_t *s) { return sample_exponential(2, s); }},
            {"weibull_1.5_3", [](uint64_t *s) { return sample_weibull(1.5, 3, s); }},
            {"poisson_0.5", [](uint64_t *s) { return sample_poisson(0.5, s); }},
            {"poisson_9.9", [](uint64_t *s) { return sample_poisson(9.9, s); }},
            {"poisson_10", [](uint64_t *s) { return sample_poisson(10, s); }},
            {"poisson_1e7", [](uint64_t *s) { return sample_poisson(1e7, s); }},
            {"binomial_20_0.3", [](uint64_t *s) { return sample_binomial(20, 0.3, s); }},
            {"binomial_1000_0.3", [](uint64_t *s) { return sample_binomial(1000, 0.3, s); }},
            {"binomial_1000_0.8", [](uint64_t *s) { return sample_binomial(1000, 0.8, s); }},
            {"student_t_0.5", [](uint64_t *s) { return sample_student_t(0.5, s); }},
            {"student_t_3", [](uint64_t *s) { return sample_student_t(3, s); }},
        },
        x);
    print_fill_digest("fill_pert_0_5_10", x, [](double *out, int count, uint64_t *s) {
        sample_fill_pert(0, 5, 10, out, count, 0, s);
    });
    print_fill_digest("fill_poisson_3", x,
                      [](double *out, int count, uint64_t *s) { sample_fill_poisson(3, out, count, 0, s); });
    return 0;
}
