// What will the project cost?
//
// Each input is known only roughly, so it is given the way people estimate:
//  - effort: 400 to 1500 hours (a 90% interval, skewed: a lognormal);
//  - hourly rate: 80 to 120 (a 90% interval, symmetric: a normal);
//  - risks: usually nothing, sometimes a rework, rarely a redesign (a mixture);
//  - the vendor delivered on time 18 times out of 22; a late delivery costs
//    a 15000 penalty (the rule of succession gives the chance of being late).
// From a fixed seed the program prints the mean, the 5th, 50th and 95th
// percentiles, and a histogram of the total.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "sampling/sampling.h"

namespace {

double no_risk(uint64_t *) { return 0.0; }
double rework(uint64_t *seed) { return sample_to(5000, 20000, seed); }
double redesign(uint64_t *seed) { return sample_to(40000, 150000, seed); }

double one_total(uint64_t *seed) {
    static const sampler_fn risks[] = {no_risk, rework, redesign};
    static const double risk_weights[] = {0.75, 0.2, 0.05};

    double hours = sample_to(400, 1500, seed);
    double rate = sample_normal_from_90_ci(80, 120, seed);
    double risk = sample_mixture(risks, risk_weights, 3, seed);
    double on_time = sample_laplace(18, 4, seed);  // a chance, itself uncertain
    double penalty = sample_unit_uniform(seed) > on_time ? 15000.0 : 0.0;
    return hours * rate + risk + penalty;
}

double percentile(const std::vector<double> &sorted, double p) {
    auto i = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1));
    return sorted[i];
}

void histogram(const std::vector<double> &sorted) {
    const int bins = 24, width = 50;
    const double lo = percentile(sorted, 0.005), hi = percentile(sorted, 0.995);
    std::vector<int> count(bins, 0);
    for (double x : sorted) {
        if (x < lo || x > hi) continue;
        int b = std::min(bins - 1, static_cast<int>((x - lo) / (hi - lo) * bins));
        ++count[static_cast<size_t>(b)];
    }
    const int most = *std::max_element(count.begin(), count.end());
    for (int b = 0; b < bins; ++b) {
        const double from = lo + (hi - lo) * b / bins;
        const int bar = count[static_cast<size_t>(b)] * width / most;
        std::printf("%9.0f | %s\n", from, std::string(static_cast<size_t>(bar), '#').c_str());
    }
}

}  // namespace

int main() {
    const int n = 200000;
    uint64_t seed = 2026;
    std::vector<double> total(n);
    for (double &t : total) t = one_total(&seed);

    std::vector<double> sorted = total;
    std::sort(sorted.begin(), sorted.end());
    std::printf("Project cost over %d simulated projects\n", n);
    std::printf("  mean %.0f   5%%: %.0f   50%%: %.0f   95%%: %.0f\n\n", array_mean(total.data(), n),
                percentile(sorted, 0.05), percentile(sorted, 0.5), percentile(sorted, 0.95));
    histogram(sorted);
    return 0;
}
