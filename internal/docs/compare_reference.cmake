# cmake -DGENERATED=... -DCHECKED_IN=... -P compare_reference.cmake: fails,
# saying how to refresh it, when the checked-in config reference is not the
# one the build wrote.
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${GENERATED} ${CHECKED_IN}
  RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${CHECKED_IN} is not the reference this build writes (${GENERATED}). "
    "Refresh it after building: cp ${GENERATED} ${CHECKED_IN}")
endif()
