// cpu_flags.h - the vector instruction sets of the CPU a figure was measured
// on, to print beside it: the lane fills and the math library take other
// paths with and without them, so a figure means little without them.
#ifndef BENCH_CPU_FLAGS_H
#define BENCH_CPU_FLAGS_H

#include <string>

namespace bench {

// "avx2 fma", "avx2 fma avx512f avx512dq", ...: the sets this CPU has of
// those the library's paths use; "none" without them or off x86.
inline std::string vector_flags() {
    std::string flags;
    const auto add = [&flags](bool has, const char *name) {
        if (has) flags += flags.empty() ? name : std::string(" ") + name;
    };
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    add(__builtin_cpu_supports("avx2"), "avx2");
    add(__builtin_cpu_supports("fma"), "fma");
    add(__builtin_cpu_supports("avx512f"), "avx512f");
    add(__builtin_cpu_supports("avx512dq"), "avx512dq");
#endif
    add(flags.empty(), "none");
    return flags;
}

}  // namespace bench

#endif
