// c_reference.cpp - what the Python tests compare with: the C library's own
// draws, labelled inputs, a labelled-input model and Sobol' indices,
// printed as the bits of each double (16 hex digits).  It uses the public
// header and its own table of samplers, so a sampler bound to the wrong C
// function in the extension shows as a difference; the Ishigami function is
// the tests' own (tests/support/ishigami.h).
//
//   c_reference draws NAME N SEED [P...]    the state after N draws of NAME
//                                           in a plain loop, their digest
//                                           (the sum of bits_i * (2i + 1)
//                                           modulo 2^64) and the first 8
//   c_reference inputs NAME SEED FIRST N LABEL K [P...]
//                                           for each simulation, K draws from
//                                           its label's state, then the state
//   c_reference plans SEED FIRST N          the two-plan model of the tests
//                                           through sample_model_inputs
//   c_reference ishigami SEED N             sample_sobol of the Ishigami
//                                           model with a noise label
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../../tests/support/ishigami.h"
#include "sampling/sampling.h"

namespace {

struct sampler {
    const char *name;
    int params;
    double (*draw)(const double *p, uint64_t *s);
};

const sampler samplers[] = {
    {"unit_uniform", 0, [](const double *, uint64_t *s) { return sample_unit_uniform(s); }},
    {"uniform", 2, [](const double *p, uint64_t *s) { return sample_uniform(p[0], p[1], s); }},
    {"unit_normal", 0, [](const double *, uint64_t *s) { return sample_unit_normal(s); }},
    {"normal", 2, [](const double *p, uint64_t *s) { return sample_normal(p[0], p[1], s); }},
    {"lognormal", 2, [](const double *p, uint64_t *s) { return sample_lognormal(p[0], p[1], s); }},
    {"normal_from_90_ci", 2, [](const double *p, uint64_t *s) { return sample_normal_from_90_ci(p[0], p[1], s); }},
    {"to", 2, [](const double *p, uint64_t *s) { return sample_to(p[0], p[1], s); }},
    {"gamma", 1, [](const double *p, uint64_t *s) { return sample_gamma(p[0], s); }},
    {"beta", 2, [](const double *p, uint64_t *s) { return sample_beta(p[0], p[1], s); }},
    {"laplace", 2, [](const double *p, uint64_t *s) { return sample_laplace(p[0], p[1], s); }},
    {"pert", 3, [](const double *p, uint64_t *s) { return sample_pert(p[0], p[1], p[2], s); }},
    {"triangular", 3, [](const double *p, uint64_t *s) { return sample_triangular(p[0], p[1], p[2], s); }},
    {"bernoulli", 1, [](const double *p, uint64_t *s) { return sample_bernoulli(p[0], s); }},
    {"exponential", 1, [](const double *p, uint64_t *s) { return sample_exponential(p[0], s); }},
    {"weibull", 2, [](const double *p, uint64_t *s) { return sample_weibull(p[0], p[1], s); }},
    {"poisson", 1, [](const double *p, uint64_t *s) { return sample_poisson(p[0], s); }},
    {"binomial", 2, [](const double *p, uint64_t *s) { return sample_binomial(p[0], p[1], s); }},
    {"student_t", 1, [](const double *p, uint64_t *s) { return sample_student_t(p[0], s); }},
    // The table test_draws.py's DISCRETE holds.
    {"discrete", 0,
     [](const double *, uint64_t *s) {
         static const double values[] = {1.0, 2.5, 7.0, 10.0}, weights[] = {0.1, 0.4, 0.2, 0.3};
         return sample_discrete(values, weights, 4, s);
     }},
};

uint64_t bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

void print_bits(double x) { std::printf(" %016" PRIx64, bits(x)); }

const sampler *find(const char *name) {
    for (const sampler &s : samplers)
        if (std::strcmp(s.name, name) == 0) return &s;
    return nullptr;
}

// The parameters after argv[at]: exactly s.params of them.
bool read_params(const sampler &s, int argc, char **argv, int at, double *p) {
    if (argc - at != s.params) return false;
    for (int i = 0; i < s.params; ++i) p[i] = std::strtod(argv[at + i], nullptr);
    return true;
}

uint64_t number(const char *text) { return std::strtoull(text, nullptr, 10); }

// Plan B of the README: hours, rate and a handover that happens 30% of the
// time, each input from a label of its own; the handover's cost is drawn
// only when it happens.
double plan_b(void *, sample_simulation *sim) {
    double cost = sample_to(300, 1100, sample_input(sim, 0)) * sample_normal_from_90_ci(95, 135, sample_input(sim, 1));
    if (sample_unit_uniform(sample_input(sim, 2)) < 0.3) cost += sample_to(2000, 8000, sample_input(sim, 2));
    return cost;
}

// The Ishigami function of tests/support/ishigami.h (labels 0 to 2), plus a little
// noise from label 3, which is not a factor.
double ishigami_with_noise(void *, sample_simulation *sim) {
    const double f = ishigami::model(nullptr, sim);
    return f + sample_normal(0.0, 0.01, sample_input(sim, 3));
}

int usage() {
    std::fprintf(stderr, "usage: c_reference draws|inputs|plans|ishigami ... (see the source)\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return usage();
    const char *command = argv[1];
    double p[4];
    if (std::strcmp(command, "draws") == 0 && argc >= 5) {
        const sampler *s = find(argv[2]);
        if (s == nullptr || !read_params(*s, argc, argv, 5, p)) return usage();
        const auto n = static_cast<int>(number(argv[3]));
        uint64_t state = number(argv[4]);
        std::vector<double> out(static_cast<size_t>(n));
        uint64_t digest = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            out[i] = s->draw(p, &state);
            digest += bits(out[i]) * (2 * i + 1);
        }
        std::printf("%016" PRIx64 " %016" PRIx64, state, digest);
        for (size_t i = 0; i < out.size() && i < 8; ++i) print_bits(out[i]);
        std::printf("\n");
        return 0;
    }
    if (std::strcmp(command, "inputs") == 0 && argc >= 8) {
        const sampler *s = find(argv[2]);
        if (s == nullptr || !read_params(*s, argc, argv, 8, p)) return usage();
        const uint64_t seed = number(argv[3]), first = number(argv[4]);
        const auto n = number(argv[5]), k = number(argv[7]);
        const auto label = static_cast<uint32_t>(number(argv[6]));
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t state = sample_input_state(seed, first + i, label);
            for (uint64_t d = 0; d < k; ++d) print_bits(s->draw(p, &state));
            std::printf(" %016" PRIx64 "\n", state);
        }
        return 0;
    }
    if (std::strcmp(command, "plans") == 0 && argc == 5) {
        const auto n = static_cast<int>(number(argv[4]));
        std::vector<double> out(static_cast<size_t>(n));
        const int status = sample_model_inputs(plan_b, nullptr, number(argv[2]), number(argv[3]), out.data(), n, 0);
        if (status != SAMPLING_OK) return 1;
        for (double x : out) print_bits(x);
        std::printf("\n");
        return 0;
    }
    if (std::strcmp(command, "ishigami") == 0 && argc == 4) {
        sample_sensitivity s[3];
        if (sample_sobol(ishigami_with_noise, nullptr, 3, number(argv[2]), static_cast<int>(number(argv[3])), 0,
                         s) != SAMPLING_OK)
            return 1;
        for (const sample_sensitivity &e : s) {
            for (double x : {e.first, e.first_low, e.first_high, e.total, e.total_low, e.total_high}) print_bits(x);
            std::printf("\n");
        }
        return 0;
    }
    return usage();
}
