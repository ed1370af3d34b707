// Prints the first state and a fill's last state from the seed 1000.
#include <cstdio>
#include <vector>

#include "sampling/sampling.h"

int main() {
    uint64_t seed = 1000;
    sample_unit_uniform(&seed);
    std::vector<double> x(1000);
    uint64_t s = 1000;
    sample_fill_beta(30, 40, x.data(), 1000, 2, &s);
    std::printf("%llu %d\n", static_cast<unsigned long long>(seed), x[999] > 0.0 && x[999] < 1.0);
    return 0;
}
