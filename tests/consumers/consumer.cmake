# The consumer program of package/ and subdir/, in the project's one
# language, CONSUMER_LANGUAGE: CXX (consumer.cpp, the default) or C
# (c/consumer.c, the program pkg-config builds too).  A C project has no C++
# compiler, so its program is linked by the C driver and gets the C++
# runtime the static library needs only from sampling::sampling itself.
set(CONSUMER_LANGUAGE CXX CACHE STRING "The consumer project's language: CXX or C")
set_property(CACHE CONSUMER_LANGUAGE PROPERTY STRINGS CXX C)

function(add_consumer)
  if(CONSUMER_LANGUAGE STREQUAL "C")
    if(CMAKE_CXX_COMPILER_LOADED)
      message(FATAL_ERROR "a C consumer with a C++ compiler would not show that C links alone")
    endif()
    add_executable(consumer ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/c/consumer.c)
  elseif(CONSUMER_LANGUAGE STREQUAL "CXX")
    add_executable(consumer ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/consumer.cpp)
  else()
    message(FATAL_ERROR "CONSUMER_LANGUAGE is CXX or C, not ${CONSUMER_LANGUAGE}")
  endif()
  target_link_libraries(consumer PRIVATE sampling::sampling)
endfunction()
