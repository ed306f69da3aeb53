# Runs one test of a ThreadSanitizer build: cmake -DTEST=<program> -DLOGS=<folder> -P RunTsan.cmake
# TSAN_OPTIONS (set by add_station_test) sends every report of the test and of
# the processes it starts (station-host, simulators) to files in LOGS; a
# process killed by its test (the soaks kill the station on purpose) never
# reaches the exit code a report gives, so the files decide: the test fails
# when its program fails or when any process of it left a report.
file(REMOVE_RECURSE "${LOGS}")
file(MAKE_DIRECTORY "${LOGS}")
execute_process(COMMAND "${TEST}" RESULT_VARIABLE resultado)
file(GLOB relatorios "${LOGS}/*")
set(total 0)
foreach(relatorio IN LISTS relatorios)
  file(READ "${relatorio}" texto)
  string(REGEX MATCHALL "WARNING: ThreadSanitizer" avisos "${texto}")
  list(LENGTH avisos n)
  math(EXPR total "${total} + ${n}")
  message("---- ${relatorio} ----\n${texto}")
endforeach()
if(relatorios)
  message(FATAL_ERROR "ThreadSanitizer: ${total} report(s) in ${LOGS} (test program: ${resultado})")
endif()
if(NOT resultado EQUAL 0)
  message(FATAL_ERROR "test program failed: ${resultado}")
endif()
