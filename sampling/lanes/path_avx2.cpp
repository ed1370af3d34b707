// path_avx2.cpp - the lane fills and the gamma candidates on four
// lanes, with AVX2.  The build compiles this file alone with AVX2 enabled;
// without it (another CPU family, or a build that does not ask for it) the
// path is absent.
#include "sampling/lanes/paths.h"

#if defined(__AVX2__)
#define SAMPLING_LANES 4
#include "sampling/lanes/fills_of_width.h"

sampling::detail::lane_functions sampling::detail::avx2_lanes() { return core::functions_of_width(); }
#else
sampling::detail::lane_functions sampling::detail::avx2_lanes() { return {nullptr, nullptr}; }
#endif
