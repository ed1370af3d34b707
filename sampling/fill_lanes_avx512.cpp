// fill_lanes_avx512.cpp - the lane fills on eight lanes, with AVX-512 (F and
// DQ).  The build compiles this file alone with them enabled; without them
// the path is absent.
#include "sampling/lanes.h"

#if defined(__AVX512F__) && defined(__AVX512DQ__)
#define SAMPLING_LANES 8
#include "sampling/fill_lanes.h"

sampling::detail::lane_fill sampling::detail::avx512_lane_fill() { return core::lane_fill_of_width; }
#else
sampling::detail::lane_fill sampling::detail::avx512_lane_fill() { return nullptr; }
#endif
