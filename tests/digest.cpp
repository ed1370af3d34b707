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

double pick_normal(uint64_t *s) { return sample_normal(5, 2, s); }
double pick_gamma(uint64_t *s) { return sample_gamma(3, s); }
double pick_uniform(uint64_t *s) { return sample_unit_uniform(s); }

}  // namespace

int main() {
    const int n = 1000000;
    std::vector<double> x(n);
    const std::vector<std::pair<const char *, std::function<double(uint64_t *)>>> samplers = {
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
    };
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
    uint64_t seed = 1000;
    sample_fill_beta(40, 60, x.data(), n, 0, &seed);
    digest d;
    for (double v : x) d.add(v);
    d.add(seed);
    std::printf("%-18s %016llx\n", "fill_beta_40_60", static_cast<unsigned long long>(d.h));
    return 0;
}
