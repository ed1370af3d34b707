// How much will the project cost?  Each input is known only as a 90% interval;
// the library turns the intervals into a distribution of the total.
#include <cstdio>
#include <vector>

#include "sampling/sampling.h"

int main() {
    uint64_t seed = 2026;
    const int n = 100000;
    std::vector<double> cost(n);
    for (double &c : cost) {
        double hours = sample_to(400, 1500, &seed);              // effort, hours
        double rate = sample_normal_from_90_ci(80, 120, &seed);  // price per hour
        double licences = sample_to(2000, 8000, &seed);          // fixed costs
        c = hours * rate + licences;
    }
    std::printf("cost: mean %.0f, std %.0f over %d draws\n", array_mean(cost.data(), n),
                array_std(cost.data(), n), n);
    return 0;
}
