# The README's first examples, kept true: its C program, its Python lines
# and the output it says both print, each the fenced block right after a
# marker comment (<!-- readme-c-example -->, <!-- readme-python-example -->,
# <!-- readme-example-output -->).
#
# Included by examples/CMakeLists.txt, which writes the C block out and
# builds it.  Run as a script (cmake -P) it is the test example.readme:
#   -DREADME=README.md -DSOURCE=<the C file the build compiled>
#   -DPROGRAM=<that program> -DBUILD=<the build tree> -DPACKAGE=<build/python>
# It fails when the README's C block is not the one built (rebuild), when
# the C program's output is not the README's, and when the Python lines
# print anything else.  Without the built package it is skipped after
# checking the C side: it says "the Python package is not built", which the
# test's SKIP_REGULAR_EXPRESSION matches, and returns 77 where CMake can
# (cmake_language(EXIT), 3.29 on; before it a script can only fail or pass).

# The text of the fenced block that follows `marker` in `readme`.
function(readme_block readme marker out)
  file(READ "${readme}" text)
  string(FIND "${text}" "<!-- ${marker} -->" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${readme}: no <!-- ${marker} --> marker")
  endif()
  string(SUBSTRING "${text}" ${at} -1 text)
  # The fence's opening line, then everything up to the closing fence.
  string(FIND "${text}" "\n```" open)
  if(open EQUAL -1)
    message(FATAL_ERROR "${readme}: no code block after <!-- ${marker} -->")
  endif()
  math(EXPR open "${open} + 4")
  string(SUBSTRING "${text}" ${open} -1 text)
  string(FIND "${text}" "\n" eol)
  math(EXPR eol "${eol} + 1")
  string(SUBSTRING "${text}" ${eol} -1 text)
  string(FIND "${text}" "```" close)
  if(close EQUAL -1)
    message(FATAL_ERROR "${readme}: the code block after <!-- ${marker} --> is not closed")
  endif()
  string(SUBSTRING "${text}" 0 ${close} text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

readme_block("${README}" readme-c-example c_block)
file(READ "${SOURCE}" built)
if(NOT c_block STREQUAL built)
  message(FATAL_ERROR "README.md's C example has changed since it was built: rebuild")
endif()
readme_block("${README}" readme-example-output expected)

execute_process(COMMAND "${PROGRAM}" OUTPUT_VARIABLE c_out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the README's C example exited with ${rc}")
endif()
if(NOT c_out STREQUAL expected)
  message(FATAL_ERROR "the README's C example prints\n${c_out}instead of what the README shows:\n${expected}")
endif()
message(STATUS "C: the README's output")

file(GLOB extension "${PACKAGE}/sampling/_sampling*")
load_cache("${BUILD}" READ_WITH_PREFIX cache_ SAMPLING_PYTHON_EXECUTABLE)
if(NOT extension OR NOT cache_SAMPLING_PYTHON_EXECUTABLE)
  message(STATUS "the Python package is not built in ${PACKAGE}: its example is skipped")
  if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.29)
    cmake_language(EXIT 77)
  endif()
  return()
endif()
readme_block("${README}" readme-python-example python_block)
execute_process(COMMAND "${cache_SAMPLING_PYTHON_EXECUTABLE}" -c "${python_block}"
  OUTPUT_VARIABLE python_out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the README's Python example exited with ${rc}")
endif()
if(NOT python_out STREQUAL expected)
  message(FATAL_ERROR "the README's Python example prints\n${python_out}instead of what the README shows:\n${expected}")
endif()
message(STATUS "Python: the README's output, the C example's bits")
