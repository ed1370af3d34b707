// workers.cpp - the CPUs this process may use: its affinity mask, limited by
// a cgroup CPU quota where one is set.
#include "sampling/workers.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sampling/sampling.h"

namespace {

constexpr int most_threads = 1024;

// CPUs in the affinity mask, or 0 when it cannot be read.
int affinity_cpus() {
#ifdef __linux__
    // Masks larger than the default cpu_set_t are asked for in growing sizes.
    for (int cpus = CPU_SETSIZE; cpus <= (1 << 16); cpus *= 2) {
        cpu_set_t *set = CPU_ALLOC(static_cast<size_t>(cpus));
        if (set == nullptr) return 0;
        const size_t size = CPU_ALLOC_SIZE(static_cast<size_t>(cpus));
        const int got = sched_getaffinity(0, size, set) == 0 ? CPU_COUNT_S(size, set) : -1;
        CPU_FREE(set);
        if (got >= 0) return got;
        if (errno != EINVAL) return 0;
    }
#endif
    return 0;
}

// ceil(quota / period) CPUs, or 0 for no limit.
int quota_cpus(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return 0;
    const long long cpus = (quota + period - 1) / period;
    return static_cast<int>(std::clamp(cpus, 1LL, static_cast<long long>(most_threads)));
}

// The first one or two words of a small file; false when it cannot be read.
bool read_words(const std::string &path, std::string &first, std::string *second) {
    std::ifstream in(path);
    return (in >> first) && (second == nullptr || (in >> *second));
}

long long to_number(const std::string &s) {
    char *end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    return !s.empty() && *end == '\0' ? v : 0;
}

// The limit of one cgroup directory, or 0 for none: cgroup v2's
// "QUOTA PERIOD" (or "max PERIOD") in cpu.max, or v1's cpu.cfs_quota_us
// (-1 for none) over cpu.cfs_period_us.
int directory_cpus(const std::string &dir, bool v2) {
    std::string quota, period;
    if (v2) {
        if (!read_words(dir + "/cpu.max", quota, &period) || quota == "max") return 0;
    } else if (!read_words(dir + "/cpu.cfs_quota_us", quota, nullptr) ||
               !read_words(dir + "/cpu.cfs_period_us", period, nullptr)) {
        return 0;
    }
    return quota_cpus(to_number(quota), to_number(period));
}

int smaller_limit(int a, int b) { return a == 0 ? b : b == 0 ? a : std::min(a, b); }

// The smallest limit of a cgroup and its parents, below the mount `root`.
int cgroup_cpus(const std::string &root, std::string path, bool v2) {
    int least = 0;
    for (;;) {
        least = smaller_limit(least, directory_cpus(root + path, v2));
        if (path.empty()) return least;
        const size_t slash = path.find_last_of('/');
        path.erase(slash == std::string::npos ? 0 : slash);
    }
}

// The CPU quota of this process's cgroups, or 0 for none.  The paths in
// /proc/self/cgroup are relative to the mounts under /sys/fs/cgroup (inside
// a container's cgroup namespace they are "/", the container's own).
int quota_limit() {
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    int least = 0;
    while (std::getline(in, line)) {
        const size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        if (path == "/") path.clear();
        int cpus = 0;
        if (controllers.empty()) {
            cpus = cgroup_cpus("/sys/fs/cgroup", path, true);
            if (cpus == 0) cpus = cgroup_cpus("/sys/fs/cgroup/unified", path, true);
        } else if (("," + controllers + ",").find(",cpu,") != std::string::npos) {
            cpus = cgroup_cpus("/sys/fs/cgroup/" + controllers, path, false);
            if (cpus == 0) cpus = cgroup_cpus("/sys/fs/cgroup/cpu", path, false);
        }
        least = smaller_limit(least, cpus);
    }
    return least;
}

}  // namespace

namespace sampling::detail {

int resolve_threads(int threads) { return threads >= 1 ? threads : sampling_available_cpus(); }

}  // namespace sampling::detail

extern "C" int sampling_available_cpus(void) {
    int cpus = affinity_cpus();
    if (cpus < 1)
        cpus = static_cast<int>(std::min(std::thread::hardware_concurrency(), unsigned{most_threads}));
    const int quota = quota_limit();
    if (quota > 0) cpus = std::min(cpus, quota);
    return std::clamp(cpus, 1, most_threads);
}
