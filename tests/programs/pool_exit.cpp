// pool_exit.cpp - a program that ends with the pool's helpers alive, in the
// ways a user's program ends.  CTest runs each way with a timeout, so a
// hang at exit fails; valgrind can run it for leaks.
//
//   pool_exit return          spread calls, then main returns
//   pool_exit exit-in-model   a helper calls exit(0) from inside a spread model
//   pool_exit after-pool      spread calls, then a static destructor that ran
//                             before the pool existed calls again, after the
//                             pool has closed at exit
//
// Exit status 0 when the program ended as meant; 1 when a call gave the
// wrong bits or the run went on past the model's exit.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "sampling/sampling.h"

namespace {

// A normal fill and a model run, large enough to be spread, against the
// same calls on one thread.
bool spread_calls_match(uint64_t seed) {
    const int n = 400000;
    std::vector<double> a(n), b(n);
    uint64_t s = seed, t = seed;
    sample_fill_normal(0, 1, a.data(), n, 0, &s);
    sample_fill_normal(0, 1, b.data(), n, 1, &t);
    if (a != b || s != t) return false;
    const model_fn normal = [](void *, uint64_t *x) { return sample_unit_normal(x); };
    sample_model(normal, nullptr, seed, 0, a.data(), n, 0);
    sample_model(normal, nullptr, seed, 0, b.data(), n, 1);
    return a == b;
}

// Constructed before main, so destroyed after the pool's exit handler.
struct calls_after_the_pool {
    bool armed = false;
    ~calls_after_the_pool() {
        if (armed && !spread_calls_match(3)) _exit(1);
    }
} late_caller;

const std::thread::id main_thread = std::this_thread::get_id();

// 50 us a simulation; the first simulation run on a helper calls exit(0).
double exits_on_a_helper(void *, uint64_t *s) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    while (clock::now() - start < std::chrono::microseconds(50)) {
    }
    if (std::this_thread::get_id() != main_thread) std::exit(0);
    return sample_unit_normal(s);
}

}  // namespace

int main(int argc, char **argv) {
    const char *mode = argc > 1 ? argv[1] : "";
    if (!spread_calls_match(1)) return 1;
    if (std::strcmp(mode, "return") == 0) return 0;
    if (std::strcmp(mode, "after-pool") == 0) {
        late_caller.armed = true;
        return 0;
    }
    if (std::strcmp(mode, "exit-in-model") == 0) {
        if (sampling_available_cpus() < 2) return 0;  // no helper to exit from
        std::vector<double> out(20000);
        sample_model(exits_on_a_helper, nullptr, 2, 0, out.data(), 20000, 0);
        std::fprintf(stderr, "pool_exit: no helper ran the model\n");
        return 1;
    }
    std::fprintf(stderr, "usage: pool_exit return|exit-in-model|after-pool\n");
    return 2;
}
