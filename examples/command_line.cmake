# An example program as a command-line tool (cmake -P):
#   -DPROGRAM=<the program> -DNAME=<its name in messages>
#   -DNAMES=<every option and argument its help must explain>
#   -DBAD=<command lines it must refuse, each its words split by spaces>
# --help and -h print the same usage on standard output and nothing on
# standard error, exit 0, and name each of NAMES in the usage's first line
# and on a line of its own; each bad command line, and an option no program
# knows, exits 2 having printed nothing on standard output and one line,
# "NAME: ... (try --help)", on standard error.
set(failures "")

foreach(help --help -h)
  execute_process(COMMAND ${PROGRAM} ${help} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc STREQUAL "0" OR NOT err STREQUAL "")
    string(APPEND failures "${NAME} ${help}: exit ${rc}, standard error '${err}'\n")
  endif()
  string(REGEX MATCH "^usage: ${NAME}[^\n]*\n" synopsis "${out}")
  if(synopsis STREQUAL "")
    string(APPEND failures "${NAME} ${help}: no 'usage: ${NAME}' line first:\n${out}\n")
  endif()
  foreach(name IN LISTS NAMES ITEMS "-h, --help")
    string(FIND "${out}" "\n  ${name} " line)
    string(FIND "${synopsis}" "${name}" named)
    if(line EQUAL -1 OR (named EQUAL -1 AND NOT name STREQUAL "-h, --help"))
      string(APPEND failures
        "${NAME} ${help}: '${name}' is not in the first line and on a line of its own:\n${out}\n")
    endif()
  endforeach()
  set(usage_${help} "${out}")
endforeach()
if(NOT "${usage_--help}" STREQUAL "${usage_-h}")
  string(APPEND failures "${NAME}: -h and --help print different usages\n")
endif()

foreach(line IN LISTS BAD ITEMS --no-such-option)
  separate_arguments(words UNIX_COMMAND "${line}")
  execute_process(COMMAND ${PROGRAM} ${words} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc STREQUAL "2" OR NOT out STREQUAL "" OR NOT err MATCHES "^${NAME}: [^\n]+ \\(try --help\\)\n$")
    string(APPEND failures "${NAME} ${line}: exit ${rc}, standard output '${out}', standard error '${err}'"
                           " (expected exit 2 and one line '${NAME}: ... (try --help)')\n")
  endif()
endforeach()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
