// Faults the parallel operations must survive, injected deterministically
// in a child process (so a crash or a hang is a failed test, not a dead
// run): threads that cannot be started, from the first or a later one, and
// a gamma window that cannot be allocated.  Each must give the array and the
// state of the sequential draws.  Also the CPU rule under an affinity mask.
//
// This binary interposes pthread_create and the global operator new; it is
// kept apart from the other tests for that reason.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "cpus.h"
#include "sampling/sampling.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SAMPLING_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SAMPLING_SANITIZED 1
#endif
#endif

namespace {

// pthread_create fails with EAGAIN once this many more threads have been
// started; negative: never.
std::atomic<int> threads_left{-1};
// Allocations of at least this many bytes fail; 0: none do.
std::atomic<size_t> refuse_from{0};

}  // namespace

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *),
                              void *arg) {
    using create_fn = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static const auto real = reinterpret_cast<create_fn>(dlsym(RTLD_NEXT, "pthread_create"));
    for (int left = threads_left.load(); left >= 0;) {
        if (left == 0) return EAGAIN;
        if (threads_left.compare_exchange_weak(left, left - 1)) break;
    }
    return real(thread, attr, start, arg);
}

#ifndef SAMPLING_SANITIZED
void *operator new(size_t bytes) {
    const size_t limit = refuse_from.load(std::memory_order_relaxed);
    if (limit != 0 && bytes >= limit) throw std::bad_alloc();
    if (void *p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
#endif

namespace {

struct parallel_case {
    std::string name;
    std::function<double(uint64_t *)> one;                     // one draw (empty for a model run)
    std::function<void(double *, int, int, uint64_t *)> fill;  // the parallel operation
};

double one_normal(void *, uint64_t *s) { return sample_unit_normal(s); }

const std::vector<parallel_case> &cases() {
    static const std::vector<parallel_case> t = {
        {"normal fill", [](uint64_t *s) { return sample_normal(1, 2, s); },
         [](double *o, int n, int th, uint64_t *s) { sample_fill_normal(1, 2, o, n, th, s); }},
        {"gamma fill", [](uint64_t *s) { return sample_gamma(4, s); },
         [](double *o, int n, int th, uint64_t *s) { sample_fill_gamma(4, o, n, th, s); }},
        {"beta fill", [](uint64_t *s) { return sample_beta(30, 50, s); },
         [](double *o, int n, int th, uint64_t *s) { sample_fill_beta(30, 50, o, n, th, s); }},
        {"model run", nullptr,
         [](double *o, int n, int th, uint64_t *s) { sample_model(one_normal, nullptr, *s, 0, o, n, th); }},
    };
    return t;
}

// The sequential answer: the loop of single draws (for a model run, each
// simulation from its own start state).
std::vector<double> sequential(const parallel_case &c, int n, uint64_t *seed) {
    std::vector<double> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (c.one) {
            out[static_cast<size_t>(i)] = c.one(seed);
        } else {
            uint64_t s = sample_model_state(*seed, static_cast<uint64_t>(i));
            out[static_cast<size_t>(i)] = sample_unit_normal(&s);
        }
    }
    return out;
}

// In the child: runs every case under the fault `inject` sets up and exits
// 0 when each matched the sequential draws, 1 otherwise.
void run_cases_under(const std::function<void()> &inject) {
    const int n = 300000;
    bool all_same = true;
    for (const parallel_case &c : cases()) {
        uint64_t seq = 2026, par = 2026;
        const std::vector<double> want = sequential(c, n, &seq);
        std::vector<double> got(static_cast<size_t>(n), -1.0);
        inject();
        c.fill(got.data(), n, 0, &par);
        threads_left = -1;
        refuse_from = 0;
        if (got != want || (c.one && par != seq)) {
            std::fprintf(stderr, "%s: differs from the sequential draws\n", c.name.c_str());
            all_same = false;
        }
    }
    std::exit(all_same ? 0 : 1);
}

TEST(Faults, NoThreadStarts) {
    EXPECT_EXIT(run_cases_under([] { threads_left = 0; }), testing::ExitedWithCode(0), "");
}

TEST(Faults, OnlySomeThreadsStart) {
    if (sampling_available_cpus() < 3) GTEST_SKIP() << "needs 3 CPUs for a run where only some threads start";
    EXPECT_EXIT(run_cases_under([] { threads_left = 1; }), testing::ExitedWithCode(0), "");
}

TEST(Faults, GammaWindowCannotBeAllocated) {
#ifdef SAMPLING_SANITIZED
    GTEST_SKIP() << "the sanitizers own operator new";
#else
    // The window's slot array is the fill's only allocation past a kilobyte.
    EXPECT_EXIT(run_cases_under([] { refuse_from = 1024; }), testing::ExitedWithCode(0), "");
#endif
}

// ---- The CPU rule ------------------------------------------------------------------

TEST(AvailableCpus, FollowTheAffinityMask) {
    for (int count : {1, 2}) {
        cpu_set_t set;
        if (!cpus::first_cpus(count, &set)) GTEST_SKIP() << "fewer than " << count << " CPUs";
        EXPECT_EXIT(
            {
                sched_setaffinity(0, sizeof set, &set);
                std::exit(sampling_available_cpus());
            },
            testing::ExitedWithCode(count), "")
            << count << " CPUs";
    }
    EXPECT_GE(sampling_available_cpus(), 1);
}

}  // namespace
