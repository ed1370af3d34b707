// path_avx2.cpp - the lane fills and the gamma candidates on eight lanes,
// held as two vectors of four (lanes/lane_groups.h: two chains of work side
// by side keep AVX2's units busy where one cannot).  The build compiles this
// file alone with AVX2 enabled; without it (another CPU family, or a build
// that does not ask for it) the path is absent.
#include "sampling/lanes/paths.h"

#if defined(__AVX2__)
#define SAMPLING_LANES 8
#define SAMPLING_LANE_GROUPS 2
#include "sampling/lanes/fills_of_width.h"

sampling::detail::lane_functions sampling::detail::avx2_lanes() { return core::functions_of_width(); }
#else
sampling::detail::lane_functions sampling::detail::avx2_lanes() { return {nullptr, nullptr}; }
#endif
