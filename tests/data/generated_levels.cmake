# The gyro levels' generator: refuses what it does not know with its usage line and writes
# nothing, and run on a folder writes there exactly the sources that are committed.
# cmake -DSCRIPT=make_levels.py -DCOMMITTED=<folder> -DOUT=<scratch folder> -P this
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
set(names level1.json level2.json hud.json)
foreach(args "--help" "${OUT};extra")
  execute_process(COMMAND python3 "${SCRIPT}" ${args} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(rc EQUAL 0 OR NOT err MATCHES "^usage: make_levels.py OUTPUT_FOLDER")
    message(FATAL_ERROR "make_levels.py ${args}: exit ${rc}, said: ${err}")
  endif()
endforeach()
file(GLOB written "${OUT}/*")
if(written)
  message(FATAL_ERROR "a refused run wrote ${written}")
endif()
execute_process(COMMAND python3 "${SCRIPT}" "${OUT}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_levels.py ${OUT}: exit ${rc}, said: ${err}")
endif()
foreach(name IN LISTS names)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/${name}" "${COMMITTED}/${name}"
                  RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${name} differs from what make_levels.py writes: run "
            "python3 data/src/levels/gyro/make_levels.py data/src/levels/gyro and commit it")
  endif()
endforeach()
