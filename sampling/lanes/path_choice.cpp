// path_choice.cpp - which lane path a fill takes: the widest one that both
// the build and the CPU have, chosen once.
#include "sampling/lanes/paths.h"

namespace sampling::detail {
namespace {

// Tests the CPU alone; whether the build has the path is left to built(). On x86, scalar and base
// fall to the default and pass.
bool cpu_has(lane_path path) {
#if defined(__x86_64__) || defined(__i386__)
    // Lets the feature tests work even when a fill runs before the program's constructors have.
    __builtin_cpu_init();
    switch (path) {
        case lane_path::avx2: return __builtin_cpu_supports("avx2");
        // Both features are required because the AVX-512 path is compiled with both.
        case lane_path::avx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
        default: return true;
    }
#else
    return path == lane_path::scalar || path == lane_path::base;
#endif
}

lane_functions built(lane_path path) {
    switch (path) {
        case lane_path::scalar: return scalar_lanes();
        case lane_path::base: return base_lanes();
        case lane_path::avx2: return avx2_lanes();
        case lane_path::avx512: return avx512_lanes();
    }
    return {nullptr, nullptr};
}

// Null comes from either side: the CPU fails the test, or built() returns an empty set.
lane_functions functions_of(lane_path path) { return cpu_has(path) ? built(path) : lane_functions{nullptr, nullptr}; }

lane_path widest() {
    lane_path best = lane_path::scalar;
    // The last path with a fill wins, so lane_paths must stay ordered narrowest to widest: with
    // AVX2 but no AVX-512, best goes scalar, base, avx2 and stays there.
    for (lane_path p : lane_paths)
        if (lane_fill_of(p) != nullptr) best = p;
    return best;
}

}  // namespace

lane_fill lane_fill_of(lane_path path) { return functions_of(path).fill; }

candidate_judge candidate_judge_of(lane_path path) { return functions_of(path).judge; }

t_slot_judge t_slot_judge_of(lane_path path) { return functions_of(path).t_slots; }

lane_power lane_power_of(lane_path path) { return functions_of(path).power; }

lane_path chosen_lane_path() {
    static const lane_path chosen = widest();
    return chosen;
}

const char *lane_path_name(lane_path path) {
    switch (path) {
        case lane_path::scalar: return "scalar";
        case lane_path::base: return "base";
        case lane_path::avx2: return "avx2";
        case lane_path::avx512: return "avx512";
    }
    return "?";
}

void fill_by_lanes(const lane_request &request, double *out, int n, uint64_t *seed) {
    // Looked up once, on the first call; concurrent first calls wait for it.
    static const lane_fill fill = lane_fill_of(chosen_lane_path());
    fill(request, out, n, seed);
}

}  // namespace sampling::detail
