// fill_lanes_avx2.cpp - the lane fills on four lanes, with AVX2.  The build
// compiles this file alone with AVX2 enabled; without it (another CPU
// family, or a build that does not ask for it) the path is absent.
#include "sampling/lanes.h"

#if defined(__AVX2__)
#define SAMPLING_LANES 4
#include "sampling/fill_lanes.h"

sampling::detail::lane_fill sampling::detail::avx2_lane_fill() { return core::lane_fill_of_width; }
#else
sampling::detail::lane_fill sampling::detail::avx2_lane_fill() { return nullptr; }
#endif
