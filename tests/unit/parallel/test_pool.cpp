// The pool of helper threads: it changes where work runs, never what is
// drawn.  A spread model run walks each thread's simulations in increasing
// order; calls from inside a model run inline on that thread (no deadlock,
// no thread beyond the CPUs); several user threads may call at once; a
// forked child can call the library, and so can one forked from inside a
// spread model, on the calling thread or on a helper, which never hangs;
// and the thread count follows an affinity change, helpers included.
// (Exiting with the pool alive is tests/programs/pool_exit.cpp: it needs a
// fresh process.)  The Threads tests also run under ThreadSanitizer; the
// Pool tests fork, each in a child process with an alarm, so a hang or a
// crash is a failed test.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "cpus.h"
#include "sampling/sampling.h"

#if defined(__SANITIZE_THREAD__)
#define SAMPLING_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SAMPLING_TSAN 1
#endif
#endif

namespace {

// ---- A model run that is always spread ------------------------------------------

// A model of about 50 us a simulation whose simulations after the first
// wait (up to 10 s) until a second thread has run one: however fast the
// machine, its run is spread whenever a helper can start.  It records which
// thread ran which simulation, in call order, and the CPU it ran on.
struct spread_run {
    uint64_t seed;
    std::unordered_map<uint64_t, int> index_of;  // start state -> simulation
    std::mutex lock;
    std::map<std::thread::id, std::vector<int>> order;
    std::set<int> cpus;
    std::atomic<int> threads{0};
    bool wait_for_second = true;               // false where only one thread can run it
    std::function<double(uint64_t *)> inside;  // what the model does after its wait

    spread_run(uint64_t s, int n) : seed(s) {
        for (int j = 0; j < n; ++j) index_of.emplace(sample_model_state(s, static_cast<uint64_t>(j)), j);
    }
};

double spread_model(void *context, uint64_t *s) {
    auto *run = static_cast<spread_run *>(context);
    const int index = run->index_of.at(*s);
    {
        const std::lock_guard<std::mutex> hold(run->lock);
        std::vector<int> &mine = run->order[std::this_thread::get_id()];
        if (mine.empty()) run->threads.fetch_add(1);
        mine.push_back(index);
        run->cpus.insert(sched_getcpu());
    }
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    while (clock::now() - start < std::chrono::microseconds(50)) {
    }
    while (run->wait_for_second && index >= 1 && run->threads.load() < 2 &&
           clock::now() - start < std::chrono::seconds(10))
        std::this_thread::yield();
    return run->inside ? run->inside(s) : sample_unit_normal(s);
}

// Runs n simulations of the spread model on every CPU.
std::vector<double> spread(spread_run &run, int n) {
    std::vector<double> out(static_cast<size_t>(n));
    EXPECT_EQ(sample_model(spread_model, &run, run.seed, 0, out.data(), n, 0), SAMPLING_OK);
    return out;
}

std::vector<double> replayed(uint64_t seed, int n, const std::function<double(uint64_t *)> &model) {
    std::vector<double> out(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        uint64_t s = sample_model_state(seed, static_cast<uint64_t>(j));
        out[static_cast<size_t>(j)] = model(&s);
    }
    return out;
}

TEST(Threads, SpreadRunWalksEachThreadsSimulationsInOrder) {
    const int cpus = sampling_available_cpus(), n = 200;
    if (cpus < 2) GTEST_SKIP() << "one CPU: nothing to spread";
    spread_run run(11, n);
    EXPECT_EQ(spread(run, n), replayed(11, n, sample_unit_normal));
    EXPECT_GE(run.threads.load(), 2);
    EXPECT_LE(run.threads.load(), cpus);
    std::vector<int> seen(n, 0);
    for (const auto &[thread, indices] : run.order) {
        for (size_t i = 0; i < indices.size(); ++i) {
            ++seen[static_cast<size_t>(indices[i])];
            if (i > 0) {
                EXPECT_LT(indices[i - 1], indices[i]) << "a thread went back";
            }
        }
    }
    EXPECT_EQ(seen, std::vector<int>(n, 1)) << "every simulation once";
}

// ---- Calls from inside a model --------------------------------------------------

double one_normal(void *, uint64_t *s) { return sample_unit_normal(s); }

// Records whether every simulation of a run ran on one given thread.
struct on_thread {
    std::thread::id expected;
    std::atomic<bool> all_there{true};
};

double note_thread(void *context, uint64_t *s) {
    auto *t = static_cast<on_thread *>(context);
    if (std::this_thread::get_id() != t->expected) t->all_there.store(false);
    return sample_unit_normal(s);
}

// Each simulation of a spread run makes a fill and a model run of its own,
// each large enough to be spread if it were called from outside: they run
// on the simulation's thread, with the bits of one thread.
TEST(Threads, CallsFromInsideAModelRunInlineOnItsThread) {
    const int cpus = sampling_available_cpus(), n = 48, fill_n = 20000, inner_n = 30000;
    std::atomic<int> elsewhere{0}, wrong_bits{0};
    const auto inner = [&](uint64_t *s) {
        std::vector<double> filled(fill_n), alone(fill_n);
        uint64_t a = *s, b = *s;
        sample_fill_normal(0, 1, filled.data(), fill_n, 0, &a);
        for (double &x : alone) x = sample_normal(0, 1, &b);
        on_thread t;
        t.expected = std::this_thread::get_id();
        std::vector<double> ran(inner_n), ran_alone(inner_n);
        sample_model(note_thread, &t, *s, 0, ran.data(), inner_n, 0);
        sample_model(one_normal, nullptr, *s, 0, ran_alone.data(), inner_n, 1);
        if (!t.all_there) elsewhere.fetch_add(1);
        if (filled != alone || a != b || ran != ran_alone) wrong_bits.fetch_add(1);
        return sample_unit_normal(s) + filled[0] + ran[0];
    };
    spread_run run(12, n);
    run.inside = inner;
    const std::vector<double> got = spread(run, n);
    EXPECT_EQ(elsewhere.load(), 0) << "a nested model run left its thread";
    EXPECT_EQ(wrong_bits.load(), 0);
    EXPECT_EQ(got, replayed(12, n, inner));
    EXPECT_LE(run.threads.load(), cpus);
    if (cpus >= 2) {
        EXPECT_GE(run.threads.load(), 2) << "the outer run was not spread";
    }
}

// ---- Several user threads at once ----------------------------------------------

struct big_calls {
    std::vector<double> normal, beta, model;
};

big_calls make_calls(uint64_t seed, int threads) {
    big_calls c{std::vector<double>(300000), std::vector<double>(100000), std::vector<double>(200000)};
    uint64_t s = seed;
    sample_fill_normal(1, 2, c.normal.data(), 300000, threads, &s);
    sample_fill_beta(3, 5, c.beta.data(), 100000, threads, &s);
    sample_model(one_normal, nullptr, s, 0, c.model.data(), 200000, threads);
    return c;
}

bool operator==(const big_calls &a, const big_calls &b) {
    return a.normal == b.normal && a.beta == b.beta && a.model == b.model;
}

// The callers share the pool: each takes the helpers idle when it starts,
// or none; each gets the bits of one thread.
TEST(Threads, ConcurrentCallersGetTheBitsOfOneThread) {
    const int callers = 4, rounds = 3;
    std::vector<big_calls> expected;
    for (int c = 0; c < callers; ++c) expected.push_back(make_calls(500 + static_cast<uint64_t>(c), 1));
    std::atomic<int> wrong{0};
    std::vector<std::thread> users;
    for (int c = 0; c < callers; ++c)
        users.emplace_back([&, c] {
            for (int r = 0; r < rounds; ++r)
                if (!(make_calls(500 + static_cast<uint64_t>(c), 0) == expected[static_cast<size_t>(c)]))
                    wrong.fetch_add(1);
        });
    for (std::thread &t : users) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// ---- In a child process --------------------------------------------------------

// Runs body in a child process, killed by an alarm after `seconds`; its exit
// code, or 128 + the signal that ended it.  (ThreadSanitizer cannot start
// threads in the child of a process with threads: those tests skip there.)
int in_child(const std::function<int()> &body, unsigned seconds = 60) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(seconds);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A child forked while the pool is alive, and even while another thread is
// in the middle of spread calls, calls the library with the bits of one
// thread and spreads a run over helpers of its own.
TEST(Pool, ForkedChildCallsTheLibrary) {
#ifdef SAMPLING_TSAN
    GTEST_SKIP() << "ThreadSanitizer starts no threads after a fork";
#endif
    const big_calls expected = make_calls(900, 1);
    ASSERT_TRUE(make_calls(900, 0) == expected);  // the pool is alive
    const bool can_spread = sampling_available_cpus() >= 2;
    const auto child = [&] {
        if (!(make_calls(900, 0) == expected)) return 1;
        spread_run run(16, 64);
        run.wait_for_second = can_spread;
        spread(run, 64);
        return can_spread && run.threads.load() < 2 ? 2 : 0;
    };
    // The busy thread's calls allocate nothing (a sanitizer's allocator can
    // be left locked in a child forked while another thread allocates).
    std::atomic<bool> stop{false}, allocated{false};
    std::thread busy([&] {
        std::vector<double> normals(300000), runs(200000);
        allocated = true;
        for (uint64_t s = 901; !stop.load();) {
            sample_fill_normal(0, 1, normals.data(), 300000, 0, &s);
            sample_model(one_normal, nullptr, s, 0, runs.data(), 200000, 0);
        }
    });
    while (!allocated.load()) std::this_thread::yield();
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(in_child(child), 0) << "fork " << f << " (1: other bits; 2: not spread)";
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    stop = true;
    busy.join();
}

// After the pool has started its helpers on every CPU, the mask shrinks:
// the next call counts the new CPUs, a run on one CPU stays on the calling
// thread, and a run on two runs its helpers on those two.
TEST(Pool, ThreadCountFollowsAnAffinityChange) {
#ifdef SAMPLING_TSAN
    GTEST_SKIP() << "ThreadSanitizer starts no threads after a fork";
#endif
    cpu_set_t one, two;
    if (sampling_available_cpus() < 3 || !cpus::first_cpus(1, &one) || !cpus::first_cpus(2, &two))
        GTEST_SKIP() << "needs 3 CPUs";
    const int status = in_child([&] {
        spread_run everywhere(13, 64);
        spread(everywhere, 64);  // helpers started on the whole mask
        if (everywhere.threads.load() < 2) return 2;
        sched_setaffinity(0, sizeof one, &one);
        spread_run alone(14, 64);
        alone.wait_for_second = false;
        spread(alone, 64);
        if (sampling_available_cpus() != 1 || alone.threads.load() != 1) return 3;
        sched_setaffinity(0, sizeof two, &two);
        spread_run pair(15, 64);
        spread(pair, 64);
        if (sampling_available_cpus() != 2 || pair.threads.load() != 2) return 4;
        for (int cpu : pair.cpus)
            if (!CPU_ISSET(cpu, &two)) return 5;
        return 0;
    });
    EXPECT_EQ(status, 0) << "2: not spread at first; 3: not alone on one CPU; 4: not two threads on two; "
                            "5: a helper ran outside the new mask";
}

// ---- fork() from inside a spread model --------------------------------------------

// A fork from inside a model whose run is spread over helpers, on the
// calling thread and on a helper (threads.h): the child either makes a
// small fill and _exits, or returns from the model.  No child may hang or
// keep every signal blocked, and the parent's run keeps its bits.  The
// parent polls for the child and kills it after a minute, so a child that
// hangs fails the test instead of hanging it.

using clock_type = std::chrono::steady_clock;

// The child's exit codes.
enum child_code { child_ok = 0, child_wrong_fill = 2, child_signals_blocked = 3, child_run_failed = 4 };

enum class forks_on { calling_thread, helper };

struct fork_case {
    const char *name;
    forks_on where;
    bool child_returns;  // the child returns from the model; otherwise it fills and _exits
};

// A run of about 50 us a simulation that forks once from its model, on the
// thread the case names.  The calling thread's simulations after its first
// (the timed probe, before any helper is lent) wait, for at most 10 s, until
// the fork is made, and a fork on the calling thread waits until a helper
// has run a simulation: so the fork comes while the run is spread.
struct fork_run {
    fork_case how;
    pthread_t caller = pthread_self();
    pid_t parent = getpid();
    std::atomic<int> caller_calls{0};
    std::atomic<bool> helper_ran{false}, forked{false};
    std::atomic<pid_t> child{-1};
};

// n draws of normal(0, 1) filled on every CPU equal the loop of single draws.
bool fill_matches(uint64_t seed, int n) {
    std::vector<double> filled(static_cast<size_t>(n));
    uint64_t a = seed, b = seed;
    sample_fill_normal(0, 1, filled.data(), n, 0, &a);
    for (double x : filled)
        if (x != sample_normal(0, 1, &b)) return false;
    return a == b;
}

bool signals_reach(int signal) {
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    return sigismember(&blocked, signal) == 0;
}

// In the child, inside the model.
void child_in_model(const fork_run &run) {
    if (!signals_reach(SIGTERM)) _exit(child_signals_blocked);
    if (!fill_matches(77, 20000)) _exit(child_wrong_fill);
    if (!run.how.child_returns) _exit(child_ok);
}

void wait_until(const std::atomic<bool> &flag, clock_type::time_point start) {
    while (!flag.load() && clock_type::now() - start < std::chrono::seconds(10)) std::this_thread::yield();
}

double forking_model(void *context, uint64_t *s) {
    auto *run = static_cast<fork_run *>(context);
    const bool on_caller = pthread_equal(pthread_self(), run->caller) != 0;
    const auto start = clock_type::now();
    if (!on_caller) run->helper_ran = true;
    while (clock_type::now() - start < std::chrono::microseconds(50)) {
    }
    const bool later_on_caller = on_caller && run->caller_calls.fetch_add(1) >= 1;
    const bool here = on_caller == (run->how.where == forks_on::calling_thread);
    if (later_on_caller && here) wait_until(run->helper_ran, start);
    if (here && (!on_caller || later_on_caller) && !run->forked.exchange(true)) {
        const pid_t pid = fork();
        if (pid == 0) {
            child_in_model(*run);
            return sample_unit_normal(s);  // returns into the interrupted run
        }
        run->child = pid;
    }
    if (later_on_caller) wait_until(run->forked, start);
    return sample_unit_normal(s);
}

// The child's exit code, or a description of how it did not exit.  Polls,
// and kills the child after 60 s.
std::string child_end(pid_t pid) {
    if (pid <= 0) return "no child";
    int status = 0;
    const auto start = clock_type::now();
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (clock_type::now() - start > std::chrono::seconds(60)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return "hung: killed";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
}

TEST(Threads, ForkFromInsideASpreadModel) {
    if (sampling_available_cpus() < 2) GTEST_SKIP() << "one CPU: no run is spread";
    const fork_case cases[] = {
        {"on the calling thread, the child fills and _exits", forks_on::calling_thread, false},
        {"on a helper, the child fills and _exits", forks_on::helper, false},
        {"on the calling thread, the child returns into the run", forks_on::calling_thread, true},
        {"on a helper, the child returns into the run", forks_on::helper, true},
    };
    const int n = 2000;
    const uint64_t seed = 31;
    const std::vector<double> expected = replayed(seed, n, sample_unit_normal);
    for (const fork_case &how : cases) {
        fork_run run;
        run.how = how;
        std::vector<double> out(static_cast<size_t>(n));
        std::fflush(nullptr);
        const int status = sample_model(forking_model, &run, seed, 0, out.data(), n, 0);
        if (getpid() != run.parent) {
            // The child forked on the calling thread, back from its run: the
            // pool forms again here (ThreadSanitizer starts no threads in
            // the child of a process with threads).
            if (status != SAMPLING_OK) _exit(child_run_failed);
#ifndef SAMPLING_TSAN
            if (!fill_matches(78, 300000)) _exit(child_wrong_fill);
#endif
            _exit(child_ok);
        }
        EXPECT_EQ(status, SAMPLING_OK) << how.name;
        EXPECT_EQ(out, expected) << how.name;
        ASSERT_TRUE(run.forked.load()) << how.name << ": no fork (no helper ran in 10 s)";
        EXPECT_EQ(child_end(run.child.load()), "exit 0")
            << how.name << " (exit 2: wrong bits; 3: signals blocked; 4: the run failed)";
    }
}

}  // namespace
