# The Python example across MPI ranks, examples/mpi_estimate.py, under the
# label mpi: its root prints examples/estimate's report byte for byte on 1,
# 2 and 3 ranks, and on 3 ranks with fewer simulations than ranks (a rank
# with none); a rank whose range fails makes every rank exit 1.  Included by
# the top-level CMakeLists.txt after python/, whose target says whether the
# package is built; registered only with the package, MPI's launcher and an
# mpi4py that the package's Python imports (Debian: python3-mpi4py).
if(NOT TARGET sampling_python OR NOT TARGET estimate OR NOT MPIEXEC_EXECUTABLE)
  return()
endif()
execute_process(COMMAND ${SAMPLING_PYTHON_EXECUTABLE} -c "import mpi4py"
                RESULT_VARIABLE _sampling_no_mpi4py OUTPUT_QUIET ERROR_QUIET)
if(NOT _sampling_no_mpi4py EQUAL 0)
  message(STATUS "sampling: no mpi4py for ${SAMPLING_PYTHON_EXECUTABLE}; the MPI tests of "
                 "examples/mpi_estimate.py are not registered (Debian: python3-mpi4py)")
  return()
endif()

set(_script ${CMAKE_CURRENT_LIST_DIR}/mpi_estimate.py)
set(_work ${PROJECT_BINARY_DIR}/examples)
# MPI refuses to start as root without the first two.  No bytecode is
# written beside the examples' sources.
set(_env OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 PYTHONPATH=${PROJECT_BINARY_DIR}/python
    PYTHONDONTWRITEBYTECODE=1)
# A case: its name, the ranks, the arguments of both programs.
foreach(_case "1_ranks;1" "2_ranks;2" "3_ranks;3" "fewer_simulations_than_ranks;3;2;99")
  list(POP_FRONT _case _name _ranks)
  add_test(NAME mpi.estimate_py.${_name}
    COMMAND ${CMAKE_COMMAND} -DMPIEXEC=${MPIEXEC_EXECUTABLE} -DRANKS=${_ranks} "-DARGS=${_case}"
            "-DMPI_PROGRAM=${SAMPLING_PYTHON_EXECUTABLE};${_script}" -DPROGRAM=$<TARGET_FILE:estimate>
            -DACTUAL=${_work}/mpi_estimate_py.${_name}
            -P ${CMAKE_CURRENT_LIST_DIR}/mpi_same_report.cmake)
  set_tests_properties(mpi.estimate_py.${_name} PROPERTIES TIMEOUT 600 LABELS mpi ENVIRONMENT "${_env}")
endforeach()
add_test(NAME mpi.estimate_py.rank_fails
  COMMAND ${CMAKE_COMMAND} -DMPIEXEC=${MPIEXEC_EXECUTABLE} -DPYTHON=${SAMPLING_PYTHON_EXECUTABLE}
          -DSCRIPT=${_script} -P ${CMAKE_CURRENT_LIST_DIR}/mpi_rank_fails.cmake)
set_tests_properties(mpi.estimate_py.rank_fails PROPERTIES TIMEOUT 120 LABELS mpi ENVIRONMENT "${_env}")
