# add_station_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s])
# One QTest executable registered in CTest, run headless.
function(add_station_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  station_target_defaults(${name})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  add_station_run(${name} ${name})
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${STATION_TEMPO_ESCALA}")
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABELS}"
    TIMEOUT ${T_TIMEOUT})
  set_station_run_environment(${name} "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false")
endfunction()

# set_station_run_environment(<name> <environment>): the test's environment,
# with what a ThreadSanitizer build's report wrapper needs added.
function(set_station_run_environment name environment)
  set_property(TEST ${name} PROPERTY ENVIRONMENT "${environment}")
  if(STATION_RUN_ENVIRONMENT)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "${STATION_RUN_ENVIRONMENT}")
  endif()
endfunction()

# add_station_run(<name> <target>): the CTest test <name> runs the program of
# <target>. In a ThreadSanitizer build the reports of the test and of every
# process it starts go to a folder of the test's own and cmake/RunTsan.cmake
# fails the test on any of them; STATION_RUN_ENVIRONMENT (set in the caller)
# holds what the test's environment must add for that, empty otherwise. A
# caller that sets the test's ENVIRONMENT afterwards must keep it (APPEND).
function(add_station_run name target)
  if(STATION_TSAN_OPTIONS)
    set(_logs "${CMAKE_BINARY_DIR}/tsan/${name}")
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DTEST=$<TARGET_FILE:${target}> -DLOGS=${_logs}
      -P ${PROJECT_SOURCE_DIR}/cmake/RunTsan.cmake)
    set(STATION_RUN_ENVIRONMENT "TSAN_OPTIONS=${STATION_TSAN_OPTIONS} log_path=${_logs}/report" PARENT_SCOPE)
  else()
    add_test(NAME ${name} COMMAND ${target})
    set(STATION_RUN_ENVIRONMENT "" PARENT_SCOPE)
  endif()
endfunction()
