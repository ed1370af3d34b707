// Writes draws of one sampler to standard output as raw doubles (this
// machine's byte order), for the goodness-of-fit test (fit_scipy.py).
//
// usage: fit_draws SAMPLER COUNT SEED PARAMETERS...
//   pert LOW MODE HIGH | triangular LOW MODE HIGH | exponential RATE |
//   weibull SHAPE SCALE | student_t DOF | bernoulli P | poisson MEAN |
//   binomial TRIALS P | discrete VALUE WEIGHT [VALUE WEIGHT ...]
// Each draw is the single draw, one after another from the seed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sampling/sampling.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: fit_draws SAMPLER COUNT SEED PARAMETERS...\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 5) return usage();
    const std::string name = argv[1];
    const long count = std::strtol(argv[2], nullptr, 10);
    uint64_t seed = std::strtoull(argv[3], nullptr, 10);
    std::vector<double> p;
    for (int i = 4; i < argc; ++i) p.push_back(std::strtod(argv[i], nullptr));
    std::vector<double> values, weights;
    for (size_t i = 0; i + 1 < p.size(); i += 2) values.push_back(p[i]), weights.push_back(p[i + 1]);

    const size_t want = name == "pert" || name == "triangular" ? 3
                        : name == "weibull" || name == "binomial" ? 2
                        : name == "discrete"                      ? p.size() - p.size() % 2
                                                                  : 1;
    std::function<double(uint64_t *)> draw;
    if (name == "pert") draw = [&](uint64_t *s) { return sample_pert(p[0], p[1], p[2], s); };
    if (name == "triangular") draw = [&](uint64_t *s) { return sample_triangular(p[0], p[1], p[2], s); };
    if (name == "exponential") draw = [&](uint64_t *s) { return sample_exponential(p[0], s); };
    if (name == "weibull") draw = [&](uint64_t *s) { return sample_weibull(p[0], p[1], s); };
    if (name == "student_t") draw = [&](uint64_t *s) { return sample_student_t(p[0], s); };
    if (name == "bernoulli") draw = [&](uint64_t *s) { return sample_bernoulli(p[0], s); };
    if (name == "poisson") draw = [&](uint64_t *s) { return sample_poisson(p[0], s); };
    if (name == "binomial") draw = [&](uint64_t *s) { return sample_binomial(p[0], p[1], s); };
    if (name == "discrete")
        draw = [&](uint64_t *s) {
            return sample_discrete(values.data(), weights.data(), static_cast<int>(values.size()), s);
        };
    if (!draw || count < 1 || p.size() != want || want == 0) return usage();

    std::vector<double> out(static_cast<size_t>(count));
    for (double &x : out) x = draw(&seed);
    if (std::fwrite(out.data(), sizeof(double), out.size(), stdout) != out.size()) return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}
