// Faults the parallel operations must survive, injected deterministically
// in a child process (so a crash or a hang is a failed test, not a dead
// run): threads that cannot be started, from the first or a later one, and
// a gamma window that cannot be allocated.  Each must give the array and the
// state of the sequential draws.  Also model runs whose memory runs out,
// and the CPU rule under an affinity mask.
//
// This binary interposes pthread_create and the global operator new; it is
// kept apart from the other tests for that reason.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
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

// ---- Model runs under an address-space limit ---------------------------------------

std::atomic<long> calls_counted{0};
double counted(void *, sample_simulation *sim) {
    calls_counted.fetch_add(1, std::memory_order_relaxed);
    return sample_unit_uniform(sample_input(sim, 0));
}

// The address space this process has mapped.
size_t address_space() {
    unsigned long pages = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// What a run in the child reports.
struct limited_run {
    int status;
    long calls;
};

// A run in a child process whose address space may grow by `room` bytes
// once prepare has had what the run writes to; a crash is a failed test,
// not a dead run.
bool run_limited(size_t room, const std::function<std::function<int()>()> &prepare, limited_run *got) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return false;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_ends[0]);
        const std::function<int()> run_it = prepare();
        // Every allocation past 64 KB maps memory of its own rather than
        // reuse the heap's free space: the room given is all there is.
        mallopt(M_MMAP_THRESHOLD, 64 * 1024);
        const size_t limit = address_space() + room;
        const rlimit r{limit, limit};
        limited_run run{-1, -1};
        if (setrlimit(RLIMIT_AS, &r) == 0) {
            run.status = run_it();
            run.calls = calls_counted.load();
        }
        _exit(write(pipe_ends[1], &run, sizeof run) == sizeof run ? 0 : 1);
    }
    close(pipe_ends[1]);
    const bool read_all = pid > 0 && read(pipe_ends[0], got, sizeof *got) == sizeof *got;
    close(pipe_ends[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
    return read_all && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What a run needs is had before its first model call: when it cannot be,
// no model is called.  sample_sobol's design (about 135 MB here) and its
// reduction's sums (about 800 KB); sample_model_until's copy of the outcomes
// for a quantile's check (8 MB).  The cases with room for the run's label
// table (under 200 KB) but not for the sums or the copy fail only after
// every call when those are had after the run.
TEST(ModelRuns, out_of_memory_calls_no_model) {
    const int factors = 256, n = 1 << 16, until_n = 1 << 20;
    const size_t design = static_cast<size_t>(n) * (factors + 2) * sizeof(double);
    const long every_call = static_cast<long>(n) * (factors + 2);
    const auto sobol = [] {
        return [out = std::vector<sample_sensitivity>(static_cast<size_t>(factors))]() mutable {
            return sample_sobol(counted, nullptr, factors, 1, n, 1, out.data());
        };
    };
    const auto median_until = [] {
        return [out = std::vector<double>(static_cast<size_t>(until_n))]() mutable {
            // A target no run meets: the one check comes after every call.
            const sample_precision exact = {SAMPLING_WATCH_QUANTILE, 0.5, 0.95, 1e-300, 0};
            int done = 0;
            return sample_model_until(counted, nullptr, 1, &exact, until_n, until_n, out.data(), &done, 1);
        };
    };
    struct room {
        std::string name;
        size_t bytes;
        std::function<std::function<int()>()> run;
        int status;
        long calls;
    };
    const std::vector<room> table = {
        {"sobol: not the design", design / 2, sobol, SAMPLING_ERROR_RESOURCES, 0},
        {"sobol: the design, not the sums", design + 384 * 1024, sobol, SAMPLING_ERROR_RESOURCES, 0},
        {"sobol: enough", design + 64 * 1024 * 1024, sobol, SAMPLING_OK, every_call},
        {"until: not the copy", 1024 * 1024, median_until, SAMPLING_ERROR_RESOURCES, 0},
        {"until: enough", 64 * 1024 * 1024, median_until, SAMPLING_NOT_PRECISE, until_n},
    };
    for (const room &r : table) {
        limited_run got{};
        ASSERT_TRUE(run_limited(r.bytes, r.run, &got)) << r.name << ": the child failed";
        EXPECT_EQ(got.status, r.status) << r.name;
        EXPECT_EQ(got.calls, r.calls) << r.name;
    }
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
