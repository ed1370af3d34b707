// path_avx512.cpp - the lane fills and the gamma candidates on eight
// lanes, with AVX-512 (F and DQ).  The build compiles this file alone with
// them enabled; without them the path is absent.
#include "sampling/lanes/paths.h"

#if defined(__AVX512F__) && defined(__AVX512DQ__)
#define SAMPLING_LANES 8
#include "sampling/lanes/fills_of_width.h"

sampling::detail::lane_functions sampling::detail::avx512_lanes() { return core::functions_of_width(); }
#else
sampling::detail::lane_functions sampling::detail::avx512_lanes() { return {nullptr, nullptr}; }
#endif
