// count_terms.h - what the count draws share with the special functions:
// Stirling's error of ln k!, and the binomial's domain.
//
// Internal.
#ifndef SAMPLING_MATH_COUNT_TERMS_H
#define SAMPLING_MATH_COUNT_TERMS_H

#include <cmath>

namespace sampling::math {
// Unnamed: each translation unit, the lanes' built for their own instruction
// sets among them, has its own copy.
namespace {

// stirling_error(k) = ln k! - (k ln k - k + ln(2 pi k) / 2) for k = 1..30,
// from sampling/math/tables/stirling_error.py (60 digits, rounded once).
constexpr double stirling_error_table[31] = {
    0.0,                   // 0: not used
    0x1.4c071bcda0a5bp-4,  //  1: 0.08106146679532726
    0x1.52a9b923ea649p-5,  //  2: 0.0413406959554093
    0x1.c579a268d80b3p-6,  //  3: 0.02767792568499834
    0x1.54a2662fd78a9p-6,  //  4: 0.020790672103765093
    0x1.10b4e513fcbedp-6,  //  5: 0.016644691189821193
    0x1.c6b167bebdf36p-7,  //  6: 0.013876128823070748
    0x1.85d4d612e4a86p-7,  //  7: 0.01189670994589177
    0x1.552805e7b3076p-7,  //  8: 0.010411265261972096
    0x1.2f4871b12ab64p-7,  //  9: 0.009255462182712733
    0x1.10f9d4c0743a7p-7,  // 10: 0.00833056343336287
    0x1.f0593088014f8p-8,  // 11: 0.007573675487951841
    0x1.c7018733aa9c6p-8,  // 12: 0.00694284010720953
    0x1.a40514700f36cp-8,  // 13: 0.006408994188004207
    0x1.86076c002d4a7p-8,  // 14: 0.0059513701127588475
    0x1.6c08f6f194a10p-8,  // 15: 0.005554733551962801
    0x1.5549f7dd113bcp-8,  // 16: 0.0052076559196096404
    0x1.4137c74da35f2p-8,  // 17: 0.004901395948434738
    0x1.2f604ff627d77p-8,  // 18: 0.004629153749334028
    0x1.1f697dd857d8ep-8,  // 19: 0.004385560249232324
    0x1.110b3ed261fb3p-8,  // 20: 0.004166319691996922
    0x1.040b3999e0e2ap-8,  // 21: 0.00396795421864086
    0x1.f0735f77a883ap-9,  // 22: 0.0037876180684444346
    0x1.dade5f5c049d4p-9,  // 23: 0.0036229602246830948
    0x1.c715b494f1b23p-9,  // 24: 0.003472021382978767
    0x1.b4e224e78a104p-9,  // 25: 0.003333155636728093
    0x1.a414f4a0d8468p-9,  // 26: 0.003204970228055038
    0x1.948654042bccap-9,  // 27: 0.0030862786826087773
    0x1.861422f5d68c0p-9,  // 28: 0.002976063983550409
    0x1.78a0f61376d1dp-9,  // 29: 0.0028734493623524663
    0x1.6c134df6e3d33p-9,  // 30: 0.0027776749297526936
};

// Stirling's error for a whole k >= 1: the table to 30, then the series
// 1/(12k) - 1/(360k^3) + 1/(1260k^5) - 1/(1680k^7) + 1/(1188k^9), whose
// first term left out, 691/(360360k^11), is below 1e-19 from k = 31 on.
inline double stirling_error(double k) {
    if (k <= 30.0) return stirling_error_table[static_cast<int>(k)];
    constexpr double s0 = 1.0 / 12.0, s1 = 1.0 / 360.0, s2 = 1.0 / 1260.0, s3 = 1.0 / 1680.0,
                     s4 = 1.0 / 1188.0;
    const double r = 1.0 / (k * k);
    return (s0 - (s1 - (s2 - (s3 - s4 * r) * r) * r) * r) / k;
}

// Binomial parameters outside the domain: trials not a whole number in
// [0, 2^53] (above it counts stop being whole doubles), p outside [0, 1].
inline bool binomial_is_bad(double trials, double p) {
    return !(trials >= 0.0 && trials <= 0x1p53 && std::floor(trials) == trials && p >= 0.0 && p <= 1.0);
}

}  // namespace
}  // namespace sampling::math

#endif
