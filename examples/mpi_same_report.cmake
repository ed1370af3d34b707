# The MPI example on RANKS ranks must print, on its root, the one-process
# example's report byte for byte; both run with ARGS (by default none: their
# defaults).  MPI_PROGRAM may be a command with its arguments (an
# interpreter and a script).
execute_process(COMMAND ${PROGRAM} ${ARGS} OUTPUT_FILE ${ACTUAL}.expected RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${rc}")
endif()
execute_process(COMMAND ${MPIEXEC} --oversubscribe -np ${RANKS} ${MPI_PROGRAM} ${ARGS}
                OUTPUT_FILE ${ACTUAL} ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${MPIEXEC} -np ${RANKS} ${MPI_PROGRAM} exited with ${rc}:\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ACTUAL} ${ACTUAL}.expected RESULT_VARIABLE differs)
if(differs)
  execute_process(COMMAND diff ${ACTUAL}.expected ${ACTUAL} OUTPUT_VARIABLE d)
  message(FATAL_ERROR "the report on ${RANKS} ranks differs from one process's:\n${d}")
endif()
