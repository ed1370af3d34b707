// Writes draws of one sampler to standard output as raw doubles (this
// machine's byte order), for the goodness-of-fit test (fit_scipy.py).
//
// usage: fit_draws SAMPLER COUNT SEED PARAMETERS...
//   SAMPLER is a family of the registry (family_registry.h) and PARAMETERS
//   its parameters in order, e.g. pert LOW MODE HIGH or binomial TRIALS P;
//   discrete takes VALUE WEIGHT [VALUE WEIGHT ...].
// Each draw is the single draw, one after another from the seed.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "family_registry.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: fit_draws SAMPLER COUNT SEED PARAMETERS...\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 4) return usage();
    const sampling::detail::family *f = sampling::detail::find_family(argv[1]);
    const long count = std::strtol(argv[2], nullptr, 10);
    uint64_t seed = std::strtoull(argv[3], nullptr, 10);
    std::vector<double> p;
    for (int i = 4; i < argc; ++i) p.push_back(std::strtod(argv[i], nullptr));
    if (f != nullptr && f->arity < 0) {
        // Discrete's pairs as the registry takes them: k, the values, the weights.
        if (p.empty() || p.size() % 2 != 0) return usage();
        std::vector<double> values, weights;
        for (size_t i = 0; i + 1 < p.size(); i += 2) values.push_back(p[i]), weights.push_back(p[i + 1]);
        p = sampling::detail::discrete_params(values, weights);
    }
    if (f == nullptr || count < 1 || !sampling::detail::params_fit(*f, p.data(), p.size())) return usage();

    std::vector<double> out(static_cast<size_t>(count));
    for (double &x : out) x = f->draw(p.data(), &seed);
    if (std::fwrite(out.data(), sizeof(double), out.size(), stdout) != out.size()) return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}
