# Runs PROGRAM with an address-space limit that leaves room for the one-million
# checks (8 MB arrays) but not for the first ten-million one (80 MB).  The run
# must exit with 1, say what it could not allocate on standard error, and show
# no verdict for the check it could not make.
execute_process(COMMAND prlimit --as=60000000 ${PROGRAM}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "expected exit status 1, got ${rc}; stderr: ${err}")
endif()
if(NOT err MATCHES "could not allocate a sample array \\(80000000 bytes\\)")
  message(FATAL_ERROR "stderr does not name the allocation: ${err}")
endif()
if(NOT out MATCHES "Testing small normals\n$")
  string(LENGTH "${out}" len)
  math(EXPR from "${len} - 300")
  string(SUBSTRING "${out}" ${from} -1 tail)
  message(FATAL_ERROR "standard output should stop at the heading of the failed group:\n${tail}")
endif()
