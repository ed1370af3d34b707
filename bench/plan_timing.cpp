// Runs the self-test's whole plan twice in one process, drawing with one
// thread and then with every core, checks that the two reports are the same
// bytes, and prints the wall times, their ratio and the peak memory.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "selfcheck/selfcheck.h"

namespace {

// Runs the plan with standard output sent to `path`; returns the seconds.
double timed_plan(int threads, const char *path) {
    std::fflush(stdout);
    int saved = dup(1);
    if (saved < 0 || std::freopen(path, "w", stdout) == nullptr) {
        std::perror("plan_timing: redirecting the report");
        std::exit(1);
    }
    uint64_t seed = 1000;
    auto t0 = std::chrono::steady_clock::now();
    run_plan(&seed, threads);
    std::fflush(stdout);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    dup2(saved, 1);
    close(saved);
    return seconds;
}

std::string contents(const char *path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

int main() {
    keep_freed_memory();
    const char *one = "plan_1_thread.txt", *all = "plan_all_threads.txt";
    const unsigned cores = std::thread::hardware_concurrency();
    double t1 = timed_plan(1, one);
    std::fprintf(stderr, "1 thread: %.1f s\n", t1);
    double tn = timed_plan(0, all);
    const bool same = contents(one) == contents(all);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("cores %u\n1 thread   %.1f s\nall threads %.1f s\nratio      %.3f\n", cores, t1, tn, tn / t1);
    std::printf("peak resident memory %.1f MB\nreports %s\n", static_cast<double>(usage.ru_maxrss) / 1024.0,
                same ? "identical" : "DIFFER");
    return same ? 0 : 1;
}
