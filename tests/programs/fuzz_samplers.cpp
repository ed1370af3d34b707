// libFuzzer target: the mixture, the discrete draw, the elicited samplers, the
// array statistics, the quantiles and the histogram on arbitrary doubles,
// counts and states.  Nothing may crash, hang or trip a sanitizer, the
// mixture must call exactly one of the samplers it was given (or none, and
// return NaN, for a count below 1 or weights whose total is infinite) and
// the discrete draw pick the same one,
// the elicited samplers must give NaN exactly outside their domains, the
// statistics must agree with each other's definitions, the quantiles with a
// sorted copy and the histogram must account for every value.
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
    // No samplers, or weights whose total is +-inf: NaN, nothing called.
    const bool refused = n < 1 || std::isinf(array_sum(values.data(), n));
    if (refused) {
        require(std::isnan(chosen) && calls == 0 && seed == before);
    } else {
        require(calls == 1 && chosen >= 0 && chosen < n && chosen == std::floor(chosen));
    }

    // The discrete draw picks what the mixture picks for the same weights.
    std::vector<double> index(values.size());
    for (size_t i = 0; i < index.size(); ++i) index[i] = static_cast<double>(i);
    uint64_t same = before;
    const double picked = sample_discrete(index.data(), values.data(), n, &same);
    require(refused ? std::isnan(picked) && same == before : picked == chosen);

    // The elicited samplers end for any parameters, give NaN exactly outside
    // their domains, and stay within their ranges.
    if (available >= 3) {
        const double a = values[0], b = values[1], c = values[2];
        uint64_t s = seed;
        const double k = sample_poisson(a, &s);
        const bool mean_ok = a >= 0 && a <= 0x1p52;
        require(std::isnan(k) != mean_ok && (!mean_ok || (k >= 0 && k == std::floor(k))));
        const double m = sample_binomial(a, b, &s);
        const bool trials_ok = a >= 0 && a <= 0x1p53 && std::floor(a) == a && b >= 0 && b <= 1;
        require(std::isnan(m) != trials_ok && (!trials_ok || (m >= 0 && m <= a && m == std::floor(m))));
        const double t = sample_triangular(a, b, c, &s), pert = sample_pert(a, b, c, &s);
        const bool bounded = a <= b && b <= c && std::isfinite(c - a);
        require(std::isnan(t) != bounded && (!bounded || (t >= a && t <= c)));
        require(std::isnan(pert) != bounded && (!bounded || (pert >= a && pert <= c)));
        const double coin = sample_bernoulli(a, &s);
        require(std::isnan(a)
                    ? std::isnan(coin)
                    : (coin == 0.0 || coin == 1.0) && (a < 1 || coin == 1.0) && (a > 0 || coin == 0.0));
        require(!(sample_exponential(a, &s) < 0) && !(sample_weibull(a, b, &s) < 0));
        sample_student_t(a, &s);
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
