// The accuracy of the library's log, exp, sin and pow against quadruple
// precision (__float128, libquadmath), over random inputs in every region
// that matters, with the system's libm measured on the same inputs beside
// them.  For each region: the largest error in ulps (of the exact value's
// binade) and the share of results that are not the correctly rounded one.
//
//     math_accuracy [inputs per region, default 1000000]
//
// Regions run on threads of their own; the inputs come from fixed seeds, so
// a run is repeatable.
#include <quadmath.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sampling/math/math.h"

namespace {

using quad = __float128;
// The arc cosine of -1 in quadruple precision; the sin region around multiples of pi/2 needs more
// digits than a double of pi holds, since multiplying by k would enlarge the double's error.
const quad pi_q = acosq(static_cast<quad>(-1));

// The whole state is one 64-bit word, and each run owns its generator, so regions on different
// threads share nothing.
struct rng {
    uint64_t s;
    uint64_t next() {  // splitmix64
        uint64_t z = (s += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    // The top 53 bits plus one give an integer from 1 to 2^53, so the result is at least 2^-53 and
    // a logarithm of it stays finite.
    double unit() { return static_cast<double>((next() >> 11) + 1) * 0x1p-53; }  // (0, 1]
    double uniform(double a, double b) { return a + (b - a) * unit(); }
};

// Error of `got` against the exact value `ref`, in ulps of ref's binade.
double ulp_error(double got, quad ref) {
    // An infinity counts as exact when the reference also rounds to that infinity, as for exp just
    // past overflow. A NaN compares unequal to everything and so scores HUGE_VAL.
    if (std::isnan(got) || std::isinf(got)) return got == static_cast<double>(ref) ? 0.0 : HUGE_VAL;
    int e;
    frexpq(ref, &e);  // ref = m 2^e, 0.5 <= |m| < 1
    // The spacing of doubles in ref's binade: for ref = 1, frexpq gives e = 1 and the ulp is
    // 2^-52. The clamp at -1022 holds the ulp at 2^-1074 for subnormal results, whose spacing no
    // longer shrinks.
    const int ulp_exp = (e - 1 < -1022 ? -1022 : e - 1) - 52;
    return static_cast<double>(fabsq(static_cast<quad>(got) - ref) / ldexpq(static_cast<quad>(1), ulp_exp));
}

// Running error statistics of one implementation over one region. A single thread writes to it, so
// it has no lock.
struct tally {
    long count = 0, not_rounded = 0;
    double worst = 0.0;
    double worst_x = 0.0, worst_y = 0.0;
    void add(double got, quad ref, double x, double y) {
        ++count;
        // Converting the reference to double rounds it to nearest, which yields the correctly
        // rounded result to compare with.
        if (got != static_cast<double>(ref)) ++not_rounded;
        const double err = ulp_error(got, ref);
        // The strict comparison keeps the first input that reached the worst error.
        if (err > worst) worst = err, worst_x = x, worst_y = y;
    }
};

double share(const tally &t) { return 100.0 * static_cast<double>(t.not_rounded) / static_cast<double>(t.count); }

// A function, a way to draw its inputs, and two tallies fed from the same inputs, so the library
// and libm can be compared directly.
struct region {
    const char *function;
    const char *name;
    // Draws one input (x, y; y unused for one-argument functions).
    std::function<void(rng &, double &, double &)> input;
    tally own, system;
};

double next_down_from(double x, int steps) {
    for (int i = 0; i < steps; ++i) x = std::nextafter(x, -INFINITY);
    return x;
}

// The position in this list sets a region's seed (1000 plus the index, in main), so inserting or
// moving an entry changes the inputs of the regions after it.
std::vector<region> regions() {
    const double two_pi = 6.283185307179586;
    std::vector<region> r;
    auto add = [&r](const char *f, const char *n, std::function<void(rng &, double &, double &)> in) {
        r.push_back({f, n, std::move(in), {}, {}});
    };
    add("log", "u in (0, 1], the samplers' inputs", [](rng &g, double &x, double &) {
        // Setting the low bit keeps the integer from being 0, so x runs from 2^-64 to 1 and log is
        // finite.
        x = static_cast<double>(g.next() | 1) * 0x1p-64;
    });
    add("log", "within 2^-7 of 1", [](rng &g, double &x, double &) {
        // The random power of two, from 2^0 down to 2^-39, crowds inputs towards 1, where log is
        // close to 0.
        x = 1.0 + g.uniform(-0x1p-7, 0x1p-7) * std::ldexp(1.0, -static_cast<int>(g.next() % 40));
    });
    add("log", "every positive double (random bits)", [](rng &g, double &x, double &) {
        do {
            // The shift clears the sign bit; the loop then rejects zero, infinity and NaN, while
            // subnormals stay in.
            uint64_t b = g.next() >> 1;
            std::memcpy(&x, &b, sizeof x);
        } while (!(x > 0.0 && std::isfinite(x)));
    });
    // The ends lie just past the finite range: ln of the largest double is about 709.783 and ln of
    // 2^-1075 about -745.13, so a few results overflow or round to 0.
    add("exp", "[-745.2, 709.8]", [](rng &g, double &x, double &) { x = g.uniform(-745.2, 709.79); });
    add("exp", "[-1, 1] scaled by 2^-k, k < 60", [](rng &g, double &x, double &) {
        x = g.uniform(-1, 1) * std::ldexp(1.0, -static_cast<int>(g.next() % 60));
    });
    add("exp", "near overflow and underflow", [](rng &g, double &x, double &) {
        x = (g.next() & 1) ? g.uniform(709.0, 709.79) : g.uniform(-745.2, -708.0);
    });
    add("sin", "2 pi u, the samplers' inputs", [two_pi](rng &g, double &x, double &) {
        x = static_cast<double>(g.next() | 1) * 0x1p-64 * two_pi;
    });
    add("sin", "within 2^-30 of k pi/2, k = 1..4", [](rng &g, double &x, double &) {
        const double k = static_cast<double>(1 + g.next() % 4);
        x = k * 1.5707963267948966 + g.uniform(-0x1p-30, 0x1p-30);
    });
    add("sin", "the nearest doubles to k pi/2, k = 1..20, +-2^12 ulps", [](rng &g, double &x, double &) {
        const double k = static_cast<double>(1 + g.next() % 20);
        // Starts k 2^-40 above the multiple and steps down 0 to 8191 doubles. For k = 1 the start
        // is 4096 ulps of 2^-52 above pi/2, so the inputs straddle it.
        x = next_down_from(static_cast<double>(static_cast<quad>(k) * pi_q / 2) + 0x1p-40 * k, static_cast<int>(g.next() % 8192));
    });
    add("sin", "[-32, 32]", [](rng &g, double &x, double &) { x = g.uniform(-32, 32); });
    add("pow", "u^(1/alpha), u in (0, 1], alpha in (0.001, 1): the gamma boost",
        [](rng &g, double &x, double &y) {
            x = static_cast<double>(g.next() | 1) * 0x1p-64;
            y = 1.0 / g.uniform(0.001, 1.0);
        });
    add("pow", "x in (0, 1], |y| up to 2^20 with a finite result", [](rng &g, double &x, double &y) {
        x = g.unit();
        // Bounds |y ln x| by 700 so the power stays finite; for x = 0.5 the limit is about 1010.
        const double limit = 700.0 / -std::log(x);
        y = g.uniform(-1, 1) * std::fmin(std::ldexp(1.0, static_cast<int>(g.next() % 21)), limit);
    });
    add("pow", "x near 1, large y", [](rng &g, double &x, double &y) {
        x = 1.0 + g.uniform(-1, 1) * std::ldexp(1.0, -static_cast<int>(10 + g.next() % 40));
        // Scales y to x's distance from 1: for x = 1 + 2^-10, |y| goes up to about 717,000.
        y = g.uniform(-1, 1) * 700.0 / std::fabs(std::log(x));
    });
    add("pow", "results near overflow and underflow", [](rng &g, double &x, double &y) {
        x = std::ldexp(g.uniform(0.5, 1.0), static_cast<int>(g.next() % 2000) - 1000);
        const double target = (g.next() & 1) ? g.uniform(700.0, 709.78) : g.uniform(-745.1, -700.0);
        // Solves y ln x = target, so the power is near e^target whatever x was drawn.
        y = target / std::log(x);
    });
    add("pow", "x in (0, 1000], y in [-50, 50]", [](rng &g, double &x, double &y) {
        x = g.uniform(0, 1000);
        y = g.uniform(-50, 50);
    });
    return r;
}

// Computes the quadruple reference once per input and scores both implementations against it. It
// writes only to reg, which makes one thread per region possible.
void run(region &reg, long n, uint64_t seed) {
    rng g{seed};
    const std::string f = reg.function;
    for (long i = 0; i < n; ++i) {
        double x = 0.0, y = 0.0;
        reg.input(g, x, y);
        if (f == "log") {
            const quad ref = logq(x);
            reg.own.add(sampling::math::log(x), ref, x, y);
            reg.system.add(std::log(x), ref, x, y);
        } else if (f == "exp") {
            const quad ref = expq(x);
            reg.own.add(sampling::math::exp(x), ref, x, y);
            reg.system.add(std::exp(x), ref, x, y);
        } else if (f == "sin") {
            const quad ref = sinq(x);
            reg.own.add(sampling::math::sin(x), ref, x, y);
            reg.system.add(std::sin(x), ref, x, y);
        } else {
            const quad ref = powq(x, y);
            const double got = sampling::math::pow(x, y);
            // Such an input is left out of both tallies, so a pow region may report fewer inputs
            // than asked for.
            if (!std::isfinite(static_cast<double>(ref))) continue;  // outside the finite range
            reg.own.add(got, ref, x, y);
            reg.system.add(std::pow(x, y), ref, x, y);
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
    if (n < 1) {
        std::fprintf(stderr, "usage: math_accuracy [inputs per region]\n");
        return 2;
    }
    std::vector<region> rs = regions();
    std::vector<std::thread> threads;
    // std::ref lets each thread fill the tallies of the element in rs itself; rs must not be
    // resized until the joins below.
    for (size_t i = 0; i < rs.size(); ++i) threads.emplace_back(run, std::ref(rs[i]), n, 1000 + i);
    for (std::thread &t : threads) t.join();
    std::printf("%-4s %-58s %9s | %8s %9s | %8s %9s\n", "fn", "region", "inputs", "own ulp", "not CR",
                "libm ulp", "not CR");
    // %a prints the worst input exactly, in hexadecimal, so it can be replayed bit for bit.
    for (const region &r : rs)
        std::printf("%-4s %-58s %9ld | %8.4f %8.5f%% | %8.4f %8.5f%%   worst own at x=%a y=%a\n", r.function,
                    r.name, r.own.count, r.own.worst, share(r.own), r.system.worst,
                    share(r.system), r.own.worst_x, r.own.worst_y);
    return 0;
}
