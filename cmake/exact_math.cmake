# Every draw of the library must come out the same to the last bit on every
# build.  Contracting a * b + c into one fused multiply-add, or letting the
# compiler reassociate, changes results (and can flip a gamma accept/reject
# decision, which shifts every later draw), so:
#  - fast-math-style flags are refused at configure time;
#  - every target gets -ffp-contract=off through sampling_exact_math().

set(_sampling_forbidden_flags
    -ffast-math -Ofast -funsafe-math-optimizations -fassociative-math -freciprocal-math)

set(_sampling_flag_vars CMAKE_C_FLAGS CMAKE_CXX_FLAGS)
foreach(_config DEBUG RELEASE RELWITHDEBINFO MINSIZEREL ${CMAKE_BUILD_TYPE})
  string(TOUPPER "${_config}" _config)
  list(APPEND _sampling_flag_vars CMAKE_C_FLAGS_${_config} CMAKE_CXX_FLAGS_${_config})
endforeach()
foreach(_var IN LISTS _sampling_flag_vars)
  foreach(_flag IN LISTS _sampling_forbidden_flags)
    string(FIND " ${${_var}} " " ${_flag} " _pos)
    if(NOT _pos EQUAL -1)
      message(FATAL_ERROR "${_var} contains ${_flag}: it changes the bits of the samplers; remove it.")
    endif()
  endforeach()
endforeach()

set(SAMPLING_EXACT_MATH_FLAGS -ffp-contract=off)

# Exact arithmetic and the project's warnings for one of the project's targets.
function(sampling_exact_math target)
  target_compile_options(${target} PRIVATE ${SAMPLING_EXACT_MATH_FLAGS}
    -Wall -Wextra -Wpedantic -Wshadow
    $<$<COMPILE_LANGUAGE:CXX>:-Wconversion -Wdouble-promotion>)
endfunction()
