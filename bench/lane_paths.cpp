// Each lane path of the fills, one thread: the plain loop of single draws,
// two lanes, AVX2's four and AVX-512's eight, on the paths this CPU has.
// The fills take the path named by chosen_lane_path (printed first).  With
// --benchmark_repetitions=N each figure also has its least disturbed run
// (_min), the steadiest figure on a shared host.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "sampling/lanes/paths.h"

namespace {

using sampling::detail::lane_draw;
using sampling::detail::lane_path;
using sampling::detail::lane_request;

void run(benchmark::State &state, sampling::detail::lane_fill fill, lane_request r) {
    std::vector<double> out(static_cast<size_t>(state.range(0)));
    uint64_t seed = 1000;
    for (auto _ : state) {
        fill(r, out.data(), static_cast<int>(out.size()), &seed);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

struct named_request {
    const char *name;
    lane_request request;
};

const named_request requests[] = {
    {"unit_uniform", {lane_draw::unit_uniform, 0, 0}},
    {"uniform", {lane_draw::uniform, -1, 3}},
    {"unit_normal", {lane_draw::unit_normal, 0, 0}},
    {"normal", {lane_draw::normal, 10, 2}},
    {"lognormal", {lane_draw::lognormal, 0, 1}},
};

}  // namespace

int main(int argc, char **argv) {
    std::printf("chosen path: %s\n", sampling::detail::lane_path_name(sampling::detail::chosen_lane_path()));
    for (const named_request &r : requests)
        for (lane_path p : sampling::detail::lane_paths) {
            sampling::detail::lane_fill fill = sampling::detail::lane_fill_of(p);
            if (fill == nullptr) continue;
            const std::string name = std::string(r.name) + "/" + sampling::detail::lane_path_name(p);
            benchmark::RegisterBenchmark(name.c_str(), run, fill, r.request)
                ->Arg(10000)
                ->Arg(1000000)
                ->ComputeStatistics("min", [](const std::vector<double> &v) {
                    return *std::min_element(v.begin(), v.end());  // the least disturbed run on a shared host
                });
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
