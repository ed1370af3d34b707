# examples/mpi_estimate.py (SCRIPT) on 2 ranks under MPIEXEC, rank 1's model
# failing: every rank must exit 1, the root saying which rank and why in one
# line, and none may be left waiting in the gather (a hang ends in the
# test's timeout).
get_filename_component(examples ${SCRIPT} DIRECTORY)
set(code "import sys
sys.path.insert(0, '${examples}')
import estimate, mpi_estimate
from mpi4py import MPI

def no_room(sims):
    raise MemoryError('no room')

if MPI.COMM_WORLD.Get_rank() == 1:
    estimate.project_totals = no_room
sys.exit(mpi_estimate.main(['mpi_estimate.py', '1000']))
")
execute_process(COMMAND ${MPIEXEC} --oversubscribe -np 2 ${PYTHON} -c "${code}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
set(said "mpi_estimate.py: the model run failed: rank 1, simulations 500 to 999: MemoryError: no room\n")
string(FIND "${err}" "${said}" at)
if(NOT rc EQUAL 1 OR at EQUAL -1 OR NOT out STREQUAL "")
  message(FATAL_ERROR "exit ${rc} (expected 1), standard output '${out}', standard error:\n${err}\n"
                      "expected on standard error: ${said}")
endif()
