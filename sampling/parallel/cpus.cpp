// cpus.cpp - the CPUs this process may use: its affinity mask, limited by
// a cgroup CPU quota where one is set (sampling.h's sampling_available_cpus),
// and the thread count of a call (cpus.h).
#include "sampling/parallel/cpus.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "sampling/threads.h"

namespace {

constexpr int most_threads = 1024;

// CPUs in the affinity mask, or 0 when it cannot be read.
int affinity_cpus() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    if (errno != EINVAL) return 0;
    // A machine with more CPUs than cpu_set_t holds: larger masks, in
    // growing sizes.
    for (int cpus = 2 * CPU_SETSIZE; cpus <= (1 << 16); cpus *= 2) {
        cpu_set_t *large = CPU_ALLOC(static_cast<size_t>(cpus));
        if (large == nullptr) return 0;
        const size_t size = CPU_ALLOC_SIZE(static_cast<size_t>(cpus));
        const int got = sched_getaffinity(0, size, large) == 0 ? CPU_COUNT_S(size, large) : -1;
        CPU_FREE(large);
        if (got >= 0) return got;
        if (errno != EINVAL) return 0;
    }
#endif
    return 0;
}

// Whether a comma-separated controller list ("cpu,cpuacct") names cpu.
bool has_cpu_controller(const char *controllers) {
    for (const char *c = controllers; *c != '\0';) {
        const char *comma = std::strchr(c, ',');
        const size_t len = comma != nullptr ? static_cast<size_t>(comma - c) : std::strlen(c);
        if (len == 3 && std::strncmp(c, "cpu", 3) == 0) return true;
        if (comma == nullptr) break;
        c = comma + 1;
    }
    return false;
}

// ceil(quota / period) CPUs, or 0 for no limit.
int quota_cpus(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return 0;
    const long long cpus = (quota + period - 1) / period;
    return static_cast<int>(std::clamp(cpus, 1LL, static_cast<long long>(most_threads)));
}

// The rule runs on every parallel call, including when memory is short: it
// reads its few small files into buffers on the stack, allocates nothing
// and cannot throw.

// Reads a small file into buf (NUL-terminated); false if it cannot.
bool read_small_file(const char *path, char *buf, size_t size) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t used = 0;
    for (ssize_t got; used + 1 < size && (got = read(fd, buf + used, size - 1 - used)) > 0;)
        used += static_cast<size_t>(got);
    close(fd);
    buf[used] = '\0';
    return used > 0;
}

// The whole number at the start of text, or 0 when there is none.
long long leading_number(const char *text) {
    char *end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    return end != text ? v : 0;
}

// The limit of one cgroup directory, or 0 for none: cgroup v2's
// "QUOTA PERIOD" (or "max PERIOD") in cpu.max, or v1's cpu.cfs_quota_us
// (-1 for none) over cpu.cfs_period_us.
int directory_cpus(const char *dir, bool v2) {
    char path[4096], text[128];
    if (v2) {
        if (std::snprintf(path, sizeof path, "%s/cpu.max", dir) >= static_cast<int>(sizeof path)) return 0;
        if (!read_small_file(path, text, sizeof text) || std::strncmp(text, "max", 3) == 0) return 0;
        const char *period = std::strchr(text, ' ');
        return period == nullptr ? 0 : quota_cpus(leading_number(text), leading_number(period + 1));
    }
    char period[128];
    if (std::snprintf(path, sizeof path, "%s/cpu.cfs_quota_us", dir) >= static_cast<int>(sizeof path) ||
        !read_small_file(path, text, sizeof text))
        return 0;
    if (std::snprintf(path, sizeof path, "%s/cpu.cfs_period_us", dir) >= static_cast<int>(sizeof path) ||
        !read_small_file(path, period, sizeof period))
        return 0;
    return quota_cpus(leading_number(text), leading_number(period));
}

int smaller_limit(int a, int b) { return a == 0 ? b : b == 0 ? a : std::min(a, b); }

// The smallest limit of a cgroup and its parents, below the mount `root`;
// `path` is the cgroup's path from the process's cgroup file ("/a/b").
int cgroup_cpus(const char *root, const char *path, size_t path_len, bool v2) {
    char dir[4096];
    const int root_len = std::snprintf(dir, sizeof dir, "%s", root);
    if (root_len < 0 || static_cast<size_t>(root_len) + path_len >= sizeof dir) return 0;
    std::memcpy(dir + root_len, path, path_len);
    size_t len = static_cast<size_t>(root_len) + path_len;
    int least = 0;
    for (;;) {
        dir[len] = '\0';
        least = smaller_limit(least, directory_cpus(dir, v2));
        if (len == static_cast<size_t>(root_len)) return least;
        while (len > static_cast<size_t>(root_len) && dir[len - 1] != '/') --len;  // up one level
        if (len > static_cast<size_t>(root_len)) --len;                            // and its slash
    }
}

// The CPU quota of this process's cgroups, or 0 for none.  The paths in
// /proc/self/cgroup are relative to the mounts under /sys/fs/cgroup (inside
// a container's cgroup namespace they are "/", the container's own).  Lines
// are "ID:CONTROLLERS:PATH"; v2's has no controllers.
int quota_limit() {
    char text[8192];
    if (!read_small_file("/proc/self/cgroup", text, sizeof text)) return 0;
    int least = 0;
    for (char *line = text; *line != '\0';) {
        char *end = std::strchr(line, '\n');
        const size_t line_len = end != nullptr ? static_cast<size_t>(end - line) : std::strlen(line);
        char *first = static_cast<char *>(std::memchr(line, ':', line_len));
        char *second = first == nullptr
                           ? nullptr
                           : static_cast<char *>(std::memchr(
                                 first + 1, ':', line_len - static_cast<size_t>(first + 1 - line)));
        if (second != nullptr) {
            const char *path = second + 1;
            size_t path_len = line_len - static_cast<size_t>(path - line);
            if (path_len == 1 && path[0] == '/') path_len = 0;
            const size_t controllers_len = static_cast<size_t>(second - first - 1);
            char controllers[256];
            if (controllers_len < sizeof controllers) {
                std::memcpy(controllers, first + 1, controllers_len);
                controllers[controllers_len] = '\0';
                int cpus = 0;
                if (controllers_len == 0) {
                    cpus = cgroup_cpus("/sys/fs/cgroup", path, path_len, true);
                    if (cpus == 0) cpus = cgroup_cpus("/sys/fs/cgroup/unified", path, path_len, true);
                } else if (has_cpu_controller(controllers)) {
                    char root[300];
                    std::snprintf(root, sizeof root, "/sys/fs/cgroup/%s", controllers);
                    cpus = cgroup_cpus(root, path, path_len, false);
                    // Joint controllers ("cpu,cpuacct") are often also mounted as "cpu".
                    if (cpus == 0 && std::strcmp(controllers, "cpu") != 0)
                        cpus = cgroup_cpus("/sys/fs/cgroup/cpu", path, path_len, false);
                }
                least = smaller_limit(least, cpus);
            }
        }
        if (end == nullptr) break;
        line = end + 1;
    }
    return least;
}

// The quota changes rarely (a container resized), and reading it opens
// several files (about 36 us here), so it is read again only once it is a
// second old; the affinity mask, a fraction of a microsecond, is read on
// every call.  Threads that race to refresh it each read the same files.
constexpr int64_t quota_lifetime_ns = 1000000000;
std::atomic<int> cached_quota{0};
std::atomic<int64_t> quota_read_at{0};  // steady-clock ns; 0: never read

int current_quota() {
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    const int64_t at = quota_read_at.load(std::memory_order_acquire);
    if (at != 0 && now - at < quota_lifetime_ns) return cached_quota.load(std::memory_order_relaxed);
    const int quota = quota_limit();
    cached_quota.store(quota, std::memory_order_relaxed);
    quota_read_at.store(now == 0 ? 1 : now, std::memory_order_release);
    return quota;
}

}  // namespace

namespace sampling::detail {

int resolve_threads(int threads) {
    if (threads == 1) return 1;
    const int cpus = sampling_available_cpus();
    return threads >= 1 ? std::min(threads, cpus) : cpus;
}

}  // namespace sampling::detail

extern "C" int sampling_available_cpus(void) {
    int cpus = affinity_cpus();
    if (cpus < 1)
        cpus = static_cast<int>(std::min(std::thread::hardware_concurrency(), unsigned{most_threads}));
    const int quota = current_quota();
    if (quota > 0) cpus = std::min(cpus, quota);
    return std::clamp(cpus, 1, most_threads);
}
