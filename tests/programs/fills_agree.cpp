// Every fill against the loop of its single draws over many seeds: values,
// final state and the element past the end, at the lengths where the fill's
// blocks begin and end, on 1, 2, 3 and all threads, and for the gamma
// family (gamma, beta, the rule of succession, PERT) on every lane path
// this CPU has.  A fault that one draw in 10^5 shows needs hundreds of
// seeds of long fills; CTest runs a quick pass in the unit label and the
// long one in the slow label.
//
//   fills_agree [seeds [longest]]   (default 200 seeds, lengths up to 100003)
//
// Prints every row that differs (its first difference) and exits with 1,
// or the number of fills compared.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fill_cases.h"
#include "lane_cases.h"
#include "stream.h"

namespace {

using fill_cases::Sampler;
using sampling::detail::lane_path;

// Seeds people pick (1, 2, 3, ...) and seeds spread over all 64 bits.
uint64_t seed_of(int i) {
    const auto k = static_cast<uint64_t>(i);
    return i % 2 == 0 ? k / 2 + 1 : (k + 1) * 0x9E3779B97F4A7C15u;
}

// The row's lengths up to `longest`, and `longest` itself.
std::vector<int> lengths_of(const Sampler &smp, int longest) {
    std::vector<int> n;
    for (int len : smp.lengths)
        if (len <= longest) n.push_back(len);
    if (std::find(n.begin(), n.end(), longest) == n.end()) n.push_back(longest);
    return n;
}

// The first difference of one fill from the loop, or "".
std::string difference(const Sampler &smp, const char *path, int threads, int n, uint64_t start,
                       const std::vector<double> &expected, uint64_t end, const std::vector<double> &got,
                       uint64_t s) {
    const std::string where = smp.name + " on " + path + ", seed " + std::to_string(start) + ", n " +
                              std::to_string(n) + ", threads " + std::to_string(threads);
    if (s != end) return where + ": final state differs";
    for (size_t i = 0; i < expected.size(); ++i)
        if (stream::bits(got[i]) != stream::bits(expected[i]))
            return where + ": at " + std::to_string(i) + ", " + std::to_string(got[i]) + " instead of " +
                   std::to_string(expected[i]);
    if (got.back() != -1.0) return where + ": wrote past the end";
    return "";
}

// The first difference of a row over `seeds` seeds, or "": each length's
// loop of single draws against the fill on every thread count and path.
std::string row_difference(const Sampler &smp, int seeds, int longest, long *compared) {
    const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int thread_counts[] = {1, 2, 3, all};
    const lane_path chosen = sampling::detail::chosen_lane_path();
    std::string first;
    for (int i = 0; i < seeds && first.empty(); ++i)
        for (int n : lengths_of(smp, longest)) {
            const uint64_t start = seed_of(i);
            std::vector<double> expected(static_cast<size_t>(n));
            uint64_t end = start;
            for (double &x : expected) x = smp.one(&end);
            std::vector<double> got(static_cast<size_t>(n) + 1);  // one guard element
            auto check = [&](const char *path, int threads, auto fill) {
                std::fill(got.begin(), got.end(), -1.0);
                uint64_t s = start;
                fill(got.data(), n, threads, &s);
                ++*compared;
                if (first.empty()) first = difference(smp, path, threads, n, start, expected, end, got, s);
            };
            for (int threads : thread_counts) {
                check(sampling::detail::lane_path_name(chosen), threads, smp.fill);
                if (!smp.fill_on) continue;
                for (lane_path p : lane_cases::available_paths())
                    if (p != chosen)
                        check(sampling::detail::lane_path_name(p), threads,
                              [&](double *o, int len, int th, uint64_t *st) { smp.fill_on(p, o, len, th, st); });
            }
            if (!first.empty()) break;
        }
    return first;
}

}  // namespace

int main(int argc, char **argv) {
    const int seeds = argc > 1 ? std::atoi(argv[1]) : 200;
    const int longest = argc > 2 ? std::atoi(argv[2]) : 100003;
    // Rows are checked side by side, one per CPU: the fills' own threads
    // and paths are what each row sets, whatever runs beside it.
    const std::vector<Sampler> rows = fill_cases::samplers();
    std::vector<std::string> differs(rows.size());
    std::vector<long> compared(rows.size(), 0);
    std::atomic<size_t> next{0};
    std::vector<std::thread> checkers;
    for (int t = 0; t < std::max(1, sampling_available_cpus()); ++t)
        checkers.emplace_back([&] {
            for (size_t r; (r = next.fetch_add(1)) < rows.size();)
                differs[r] = row_difference(rows[r], seeds, longest, &compared[r]);
        });
    for (std::thread &t : checkers) t.join();
    int failed_rows = 0;
    for (const std::string &d : differs)
        if (!d.empty()) {
            std::printf("fill differs from its single draws: %s\n", d.c_str());
            ++failed_rows;
        }
    if (failed_rows > 0) {
        std::printf("%d rows differ\n", failed_rows);
        return 1;
    }
    long total = 0;
    for (long c : compared) total += c;
    std::printf("%ld fills over %d seeds agree with their single draws (lane paths:", total, seeds);
    for (lane_path p : lane_cases::available_paths()) std::printf(" %s", sampling::detail::lane_path_name(p));
    std::printf(")\n");
    return 0;
}
