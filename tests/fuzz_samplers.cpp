// libFuzzer target: the mixture, the array statistics, the quantiles and the
// histogram on arbitrary doubles, counts and states.  Nothing may crash or
// trip a sanitizer, the mixture must call exactly one of the samplers it was
// given (or none, and return NaN, for a count below 1), the statistics must
// agree with each other's definitions, the quantiles with a sorted copy and
// the histogram must account for every value.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "sampling/sampling.h"

namespace {

constexpr int most = 64;
int calls = 0;

template <int I>
double pick(uint64_t *seed) {
    ++calls;
    sample_unit_uniform(seed);
    return I;
}

template <int... I>
constexpr auto make_pickers(std::integer_sequence<int, I...>) {
    return std::vector<sampler_fn>{pick<I>...};
}

const std::vector<sampler_fn> pickers = make_pickers(std::make_integer_sequence<int, most>{});

template <typename T>
T take(const uint8_t *&data, size_t &size) {
    T v{};
    size_t k = size < sizeof v ? size : sizeof v;
    std::memcpy(&v, data, k);
    data += k;
    size -= k;
    return v;
}

void require(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    uint64_t seed = take<uint64_t>(data, size);
    int count = take<int8_t>(data, size);  // below 1 too
    std::vector<double> values;
    while (size >= sizeof(double) && values.size() < most) values.push_back(take<double>(data, size));
    const int available = static_cast<int>(values.size());
    const int n = count < available ? count : available;  // may be 0 or negative

    calls = 0;
    const uint64_t before = seed;
    double chosen = sample_mixture(pickers.data(), values.data(), n, &seed);
    if (n < 1) {
        require(std::isnan(chosen) && calls == 0 && seed == before);
    } else {
        require(calls == 1 && chosen >= 0 && chosen < n && chosen == std::floor(chosen));
    }

    const double sum = array_sum(values.data(), n);
    const double mean = array_mean(values.data(), n);
    const double sd = array_std(values.data(), n);
    if (n > 0) {
        const double m = sum / n;
        require((std::isnan(m) && std::isnan(mean)) || m == mean);
        const double about = array_std_about(values.data(), n, mean);
        require((std::isnan(about) && std::isnan(sd)) || about == sd);
    }
    std::vector<double> running(values.begin(), values.end());
    array_cumsum(running.data(), running.data(), n);
    if (n > 0) {
        require((std::isnan(running[static_cast<size_t>(n - 1)]) && std::isnan(sum)) ||
                running[static_cast<size_t>(n - 1)] == sum);
    }

    // Quantiles of the values at probabilities made of the values' fractions.
    std::vector<double> probabilities, q(values.size()), work = values;
    for (double v : values) probabilities.push_back(v - std::floor(v));
    array_quantiles(work.data(), n, probabilities.data(), available, q.data());
    const bool finite =
        n > 0 && std::all_of(values.begin(), values.begin() + n, [](double v) { return std::isfinite(v); });
    if (finite) {
        std::vector<double> sorted(values.begin(), values.begin() + n), moved(work.begin(), work.begin() + n);
        std::sort(sorted.begin(), sorted.end());
        std::sort(moved.begin(), moved.end());
        require(sorted == moved);
        for (int i = 0; i < available; ++i) {
            const double p = probabilities[static_cast<size_t>(i)];
            if (!(p >= 0 && p <= 1)) {
                require(std::isnan(q[static_cast<size_t>(i)]));
                continue;
            }
            const double h = (n - 1) * p;
            const auto j = static_cast<size_t>(std::floor(h));
            const double g = h - static_cast<double>(j);
            const double want = g == 0 ? sorted[j] : sorted[j] + g * (sorted[j + 1] - sorted[j]);
            require(q[static_cast<size_t>(i)] == want ||
                    (std::isnan(want) && std::isnan(q[static_cast<size_t>(i)])));
        }
    }

    // A histogram between the first two values: every value counted once or
    // left out.
    if (available >= 2 && n >= 0) {
        uint64_t counts[7], left_out = 0;
        const int status = array_histogram(values.data(), n, values[0], values[1], 7, counts, &left_out);
        if (status == SAMPLING_OK) {
            uint64_t total = left_out;
            for (uint64_t c : counts) total += c;
            require(total == static_cast<uint64_t>(n));
        } else {
            require(status == SAMPLING_ERROR_BOUNDS);
        }
    }
    return 0;
}
