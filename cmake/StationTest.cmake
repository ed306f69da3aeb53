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
  set(_environment "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false")
  if(STATION_TSAN_OPTIONS)
    # Reports of the test and of every process it starts go to a folder of
    # the test's own; cmake/RunTsan.cmake fails the test on any of them.
    set(_logs "${CMAKE_BINARY_DIR}/tsan/${name}")
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DTEST=$<TARGET_FILE:${name}> -DLOGS=${_logs}
      -P ${PROJECT_SOURCE_DIR}/cmake/RunTsan.cmake)
    list(APPEND _environment "TSAN_OPTIONS=${STATION_TSAN_OPTIONS} log_path=${_logs}/report")
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${STATION_TEMPO_ESCALA}")
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABELS}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${_environment}")
endfunction()
