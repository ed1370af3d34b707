// vector_math.h - the draws' log, exp, sin and sqrt on a vector of
// SAMPLING_LANES doubles: core::draw_math<vd>.
//
// Internal, for fills_of_width.h, as vector.h.  With the library's own math
// each lane takes the scalar function's common path, lane-wise, and a lane
// outside it takes the scalar function itself; with the system's libm the
// lanes call it one at a time.
#ifndef SAMPLING_LANES_VECTOR_MATH_H
#define SAMPLING_LANES_VECTOR_MATH_H

#ifndef SAMPLING_LANES
#error "define SAMPLING_LANES, the number of doubles in a vector, before including the lanes' headers"
#endif

#include "sampling/draws/units.h"
#include "sampling/lanes/vector.h"
#include "sampling/math/math.h"
#include "sampling/math/math_core.h"

namespace sampling {
namespace core {
namespace {

// The draws' math on lanes.  With the library's own math each lane takes
// the scalar function's common path, lane-wise, and a lane outside it takes
// the scalar function itself.  With the system's libm the lanes call it one
// at a time: its bits cannot be reproduced lane-wise.
template <>
struct draw_math<vd> {
    template <class F>
    static vd each(vd x, F f) {
        vd r;
        for (int k = 0; k < lanes; ++k) r[k] = f(x[k]);
        return r;
    }
    // r with f(x) in the special lanes, one vector of the unit at a time.
    template <class F>
    static gd patch_group(gd r, gi special, gd x, F f) {
        if (any_of_group(special))
            for (int k = 0; k < group_lanes; ++k)
                if (special[k]) r[k] = f(x[k]);
        return r;
    }
    template <class F>
    static vd patch(vd r, vi special, vd x, F f) {
#if SAMPLING_LANE_GROUPS == 1
        return patch_group(r, special, x, f);
#else
        return {patch_group(r.first, special.first, x.first, f),
                patch_group(r.second, special.second, x.second, f)};
#endif
    }

#if SAMPLING_SYSTEM_MATH
    static vd log(vd x) { return each(x, draw_log); }
    static vd exp(vd x) { return each(x, draw_exp); }
    static vd sin(vd x) { return each(x, draw_sin); }
    static vd pow(vd x, double y) {
        return each(x, [y](double v) { return draw_pow(v, y); });
    }
#else
    // The common path takes a normal x > 0.
    static vd log(vd x) {
        using L = math::lane<vd>;
        vu ix = L::bits(x);
        vi special = ix - 0x0010000000000000u >= 0x7ff0000000000000u - 0x0010000000000000u;
        return patch(math::log_from(math::log_reduce<vd>(ix, 0)), special, x, math::log);
    }
    // The common path takes x in [exp_smallest, exp_largest] with a normal result.
    static vd exp(vd x) {
        math::exp_parts<vd> p = math::exp_split(x, vd{});
        vi special =
            (x > math::exp_largest) | (x < math::exp_smallest) | (x != x) | (p.k > 1023) | (p.k <= -1022);
        return patch(math::exp_scale_normal(p), special, x, math::exp);
    }
    // The common path takes 2^-26 <= |x| <= 32.
    static vd sin(vd x) {
        using L = math::lane<vd>;
        vd ax = L::from_bits(L::bits(x) & 0x7fffffffffffffffu);
        vi special = (ax < 0x1p-26) | (ax > 32.0) | (x != x);
        return patch(math::sin_reduced(x), special, x, math::sin);
    }
    // x^y, y the same for every lane, as math::pow's common path: e^(y ln x)
    // with ln x and y ln x as pairs.  It takes a normal x > 0 other than 1, a
    // finite y other than 0, and a y ln x whose exp is a normal number.
    static vd pow(vd x, double y) {
        const auto scalar = [y](double v) { return math::pow(v, y); };
        if (!(y != 0.0 && y - y == 0.0)) return patch(x, vi{} == vi{}, x, scalar);  // every lane
        using L = math::lane<vd>;
        vu ix = L::bits(x);
        vd yv = vd{} + y;
        math::pair<vd> l = math::log_extended_from(math::log_reduce<vd>(ix, 0));
        math::pair<vd> p = math::two_product(yv, l.hi);
        math::exp_parts<vd> e = math::exp_split(p.hi, p.lo + yv * l.lo);
        vi normal_x = (x >= 0x1p-1022) & (x <= 0x1.fffffffffffffp1023);  // false for NaN
        vi special = ~normal_x | (x == 1.0) | (p.hi > math::exp_largest) | (p.hi < math::exp_smallest) |
                     (e.k > 1023) | (e.k <= -1022);
        return patch(math::exp_scale_normal(e), special, x, scalar);
    }
#endif

    static gd sqrt_of_group(gd x) {
#if SAMPLING_LANES / SAMPLING_LANE_GROUPS == 8 && defined(__AVX512F__)
        return std::bit_cast<gd>(_mm512_maskz_sqrt_pd(0xff, std::bit_cast<__m512d>(x)));
#elif SAMPLING_LANES / SAMPLING_LANE_GROUPS == 4 && defined(__AVX__)
        return std::bit_cast<gd>(_mm256_sqrt_pd(std::bit_cast<__m256d>(x)));
#elif SAMPLING_LANES / SAMPLING_LANE_GROUPS == 2 && defined(__SSE2__)
        return std::bit_cast<gd>(_mm_sqrt_pd(std::bit_cast<__m128d>(x)));
#elif SAMPLING_LANES / SAMPLING_LANE_GROUPS == 2 && defined(__aarch64__) && defined(__ARM_NEON)
        return std::bit_cast<gd>(vsqrtq_f64(std::bit_cast<float64x2_t>(x)));
#else
        for (int k = 0; k < group_lanes; ++k) x[k] = std::sqrt(x[k]);
        return x;
#endif
    }
    static vd sqrt(vd x) {
#if SAMPLING_LANE_GROUPS == 1
        return sqrt_of_group(x);
#else
        return {sqrt_of_group(x.first), sqrt_of_group(x.second)};
#endif
    }
};

}  // namespace
}  // namespace core
}  // namespace sampling

#endif
