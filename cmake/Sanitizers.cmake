# STATION_SANITIZE: sanitizers every target of the project is built with, as
# the compiler spells them: "address,undefined" for the fuzz runs, "thread"
# for the race checks; empty for none. Use a build folder of its own.
set(STATION_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined | thread | empty)")
# ThreadSanitizer runs the code 5 to 15 times slower: the CTest time-outs of a
# ThreadSanitizer build are this many times longer.
set(STATION_TEMPO_ESCALA 1)
if(STATION_SANITIZE)
  string(REPLACE "," ";" _station_sanitizers "${STATION_SANITIZE}")
  if("thread" IN_LIST _station_sanitizers AND "address" IN_LIST _station_sanitizers)
    message(FATAL_ERROR "STATION_SANITIZE: thread and address cannot be combined")
  endif()
  # A finding stops the program, so a test fails instead of printing and going on.
  add_compile_options(-fsanitize=${STATION_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${STATION_SANITIZE})
  if("thread" IN_LIST _station_sanitizers)
    # Reports inside Qt, GLib or the C library that are known false positives, each
    # explained there.
    # die_after_fork=0: tests start helper processes (QProcess, the test's own cupsd) from a
    # process with threads; the child only runs until its exec, which the default refuses.
    # halt_on_error=0: a run goes on and collects every report (log_path, set per test);
    # any report fails the test (cmake/RunTsan.cmake). history_size=7: the longest access
    # history, so the earlier access of a report keeps its stack (a suppression needs it).
    set(STATION_TSAN_OPTIONS "suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan.supp halt_on_error=0 second_deadlock_stack=1 die_after_fork=0 history_size=7")
    set(STATION_TEMPO_ESCALA 10)
  endif()
endif()
