# Fails when a translation file has unfinished entries, or would have after
# lupdate took the sources' current texts (a new or changed text not yet
# translated). Run: cmake -DLUPDATE=... -DSOURCE_DIR=... -DWORK_DIR=... -P check_complete.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(failed "")
foreach(language es en)
  set(ts "${WORK_DIR}/station_${language}.ts")
  file(COPY "${SOURCE_DIR}/translations/station_${language}.ts" DESTINATION "${WORK_DIR}")
  execute_process(
    COMMAND "${LUPDATE}" -silent -no-obsolete -locations none windows station labels module peripherals -ts "${ts}"
    WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "lupdate failed on ${ts}")
  endif()
  file(READ "${ts}" text)
  string(REGEX MATCHALL "<source>[^\n]*</source>[ \n]*<translation type=\"unfinished\">" unfinished "${text}")
  list(LENGTH unfinished count)
  if(count GREATER 0)
    string(REPLACE ";" "\n" listed "${unfinished}")
    string(APPEND failed "station_${language}.ts: ${count} unfinished entries\n${listed}\n")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
message(STATUS "every text has its Spanish and English translation")
