# Runs PROGRAM with its defaults, then on 1 thread and on 3, and requires the
# same standard output, byte for byte, from all three.  OPTIONS, when given,
# come first on every command line.
function(run_with name)
  execute_process(COMMAND ${PROGRAM} ${OPTIONS} ${ARGN} OUTPUT_FILE ${ACTUAL}.${name} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} exited with ${rc}")
  endif()
endfunction()
run_with(defaults)
run_with(one_thread 1000000 2026 1)
run_with(three_threads 1000000 2026 3)
foreach(other one_thread three_threads)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ACTUAL}.defaults ${ACTUAL}.${other}
                  RESULT_VARIABLE differs)
  if(differs)
    execute_process(COMMAND diff ${ACTUAL}.defaults ${ACTUAL}.${other} OUTPUT_VARIABLE d)
    message(FATAL_ERROR "the report on every CPU and the ${other} report differ:\n${d}")
  endif()
endforeach()
