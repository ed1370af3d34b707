// Runs the self-test's whole plan twice in one process, on one thread and
// then on every CPU, checks that the two reports are the same bytes, and
// prints the wall times, the speedup beside the machine's capacity C
// (measured before, between and after the runs: the median), the parallel
// efficiency (speedup / C), the share of the all-CPU run's wall time when at
// most one thread was running, and the peak memory.
//
// The two reports are written to plan_1_thread.txt and plan_all_threads.txt
// in the directory given as the one argument, or else in the directory of
// this program (the build tree), never in the current directory: run from
// the source tree, they would land among the sources.
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/capacity.h"
#include "sampling/sampling.h"
#include "selfcheck/selfcheck.h"

namespace {

// Samples, every millisecond, how many of this process's threads are
// running (state R), not counting the sampler itself.
class running_threads {
   public:
    running_threads() : sampler_([this] { sample(); }) {}
    ~running_threads() { stop(); }
    void stop() {
        if (!sampler_.joinable()) return;
        done_ = true;
        sampler_.join();
    }
    // The share of samples with at most one thread running.
    double serial_share() const {
        return samples_ == 0 ? 0.0 : static_cast<double>(serial_) / static_cast<double>(samples_);
    }

   private:
    void sample() {
        const long self = gettid();
        while (!done_) {
            int running = 0;
            if (DIR *tasks = opendir("/proc/self/task")) {
                while (dirent *e = readdir(tasks)) {
                    if (e->d_name[0] == '.' || std::atol(e->d_name) == self) continue;
                    char path[300], stat[512];
                    std::snprintf(path, sizeof path, "/proc/self/task/%s/stat", e->d_name);
                    std::ifstream in(path);
                    in.read(stat, sizeof stat - 1);
                    stat[in.gcount()] = '\0';
                    const char *close = std::strrchr(stat, ')');  // the state follows the name
                    if (close != nullptr && close[1] == ' ' && close[2] == 'R') ++running;
                }
                closedir(tasks);
            }
            ++samples_;
            if (running <= 1) ++serial_;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::atomic<bool> done_{false};
    long samples_ = 0, serial_ = 0;
    std::thread sampler_;
};

// When each group of the plan started, from the start of the run.
struct group_clock {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::vector<double> started;
};

void on_group(void *context, int, const char *) {
    auto *c = static_cast<group_clock *>(context);
    c->started.push_back(bench::seconds_since(c->start));
}

// Runs the plan with standard output sent to `path`; returns the seconds and
// records when each group started.
double timed_plan(int threads, const char *path, group_clock *groups) {
    std::fflush(stdout);
    int saved = dup(1);
    if (saved < 0 || std::freopen(path, "w", stdout) == nullptr) {
        std::perror("plan_timing: redirecting the report");
        std::exit(1);
    }
    uint64_t seed = 1000;
    auto t0 = std::chrono::steady_clock::now();
    groups->start = t0;
    const plan_events events = {on_group, nullptr, groups, 0, nullptr};
    run_plan(&seed, threads, &events);
    std::fflush(stdout);
    double seconds = bench::seconds_since(t0);
    dup2(saved, 1);
    close(saved);
    return seconds;
}

// Where the reports go: `argument` when given, else this program's own
// directory.  The source tree's root and bench/ are refused (an in-source
// build, or the argument "."), so that a run leaves the sources as they were.
std::filesystem::path report_directory(const char *argument) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path dir =
        argument != nullptr ? fs::path(argument) : fs::read_symlink("/proc/self/exe", error).parent_path();
    if (error || dir.empty()) {
        std::fprintf(stderr,
                     "plan_timing: cannot find this program's directory; name one on the command line\n");
        std::exit(2);
    }
    dir = fs::weakly_canonical(dir, error);
    const fs::path source = fs::weakly_canonical(SAMPLING_SOURCE_DIR, error);
    if (dir == source || dir == source / "bench") {
        std::fprintf(stderr, "plan_timing: %s is in the source tree; name a directory of the build\n",
                     dir.c_str());
        std::exit(2);
    }
    if (!fs::is_directory(dir)) {
        std::fprintf(stderr, "plan_timing: %s is not a directory\n", dir.c_str());
        std::exit(2);
    }
    return dir;
}

std::string contents(const char *path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

int main(int argc, char **argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: plan_timing [directory for the two reports]\n");
        return 2;
    }
    const std::filesystem::path dir = report_directory(argc == 2 ? argv[1] : nullptr);
    const std::string one_path = dir / "plan_1_thread.txt", all_path = dir / "plan_all_threads.txt";
    const char *one = one_path.c_str(), *all = all_path.c_str();
    keep_freed_memory();
    const int cpus = sampling_available_cpus();
    std::vector<double> c = {bench::measure_capacity(cpus).c};
    group_clock g1, gn;
    const double t1 = timed_plan(1, one, &g1);
    std::fprintf(stderr, "1 thread: %.1f s\n", t1);
    c.push_back(bench::measure_capacity(cpus).c);
    running_threads monitor;
    const double tn = timed_plan(0, all, &gn);
    monitor.stop();
    c.push_back(bench::measure_capacity(cpus).c);
    const bool same = contents(one) == contents(all);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double speedup = t1 / tn, cap = bench::median(c);
    std::printf("CPUs %d\n1 thread    %.1f s\nall CPUs    %.1f s\nspeedup     %.2f\n", cpus, t1, tn, speedup);
    std::printf("capacity C  %.2f (%.2f, %.2f, %.2f)\nefficiency  %.2f\nserial share %.1f%%\n", cap, c[0],
                c[1], c[2], speedup / cap, 100.0 * monitor.serial_share());
    std::printf("group  1 thread  all CPUs  speedup\n");
    for (size_t k = 0; k < g1.started.size() && k < gn.started.size(); ++k) {
        const double a = (k + 1 < g1.started.size() ? g1.started[k + 1] : t1) - g1.started[k];
        const double b = (k + 1 < gn.started.size() ? gn.started[k + 1] : tn) - gn.started[k];
        std::printf("%5zu %8.1f s %8.2f s %8.2f\n", k + 1, a, b, a / b);
    }
    std::printf("peak resident memory %.1f MB\nreports %s (%s, %s)\n",
                static_cast<double>(usage.ru_maxrss) / 1024.0, same ? "identical" : "DIFFER", one, all);
    return same ? 0 : 1;
}
