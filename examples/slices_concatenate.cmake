# Runs PROGRAM (run_slice) as two processes over [0, 30011) and [30011,
# 70001), and as one over [0, 70001): the two files concatenated must be the
# one file's bytes.
file(MAKE_DIRECTORY ${WORK})
foreach(run "0;30011;first" "30011;39990;second" "0;70001;whole")
  list(GET run 0 from)
  list(GET run 1 count)
  list(GET run 2 name)
  execute_process(COMMAND ${PROGRAM} ${from} ${count} ${WORK}/${name}.bin RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "run_slice ${from} ${count} exited with ${rc}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${WORK}/first.bin ${WORK}/second.bin OUTPUT_FILE ${WORK}/joined.bin)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/joined.bin ${WORK}/whole.bin RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "two slices concatenated differ from one run over the whole range")
endif()
