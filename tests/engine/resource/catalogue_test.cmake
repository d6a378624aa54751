# cmake -DSCRIPT=<catalogue.cmake> -DWORK=<scratch folder> -P catalogue_test.cmake
# The catalogue lists every packaged resource with its class in manifest order, leaves out
# what is no resource and the fallbacks, and the data build stops on a ';' outside a string
# in a packaged token file.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data/sub")

file(WRITE "${WORK}/data/a.png" "png")
file(WRITE "${WORK}/data/a.png.xml" "<image filter=\"0\"/>")
file(WRITE "${WORK}/data/font.xml" "<fontMetrics file=\"a.png\"></fontMetrics>")
file(WRITE "${WORK}/data/other.xml" "<config/>")
file(WRITE "${WORK}/data/sub/m.znm" "0 0 1 \"tex;ture.png\" 0")
file(WRITE "${WORK}/data/notes.txt" "1 2 3")
file(WRITE "${WORK}/gen.zna" "0 0 0 0 0 1 1")

# name <TAB> staged file; the generated animated mesh is read where it was made.
set(names data/a.png data/a.png.xml data/font.xml data/other.xml data/sub/m.znm data/notes.txt
    data/gen.zna "data/s q.wav" data/music.ogg data/w.znw internaldata/fallback/tex.png data/resources.txt)
file(WRITE "${WORK}/data/s q.wav" "RIFF")
file(WRITE "${WORK}/data/music.ogg" "OggS")
file(WRITE "${WORK}/data/w.znw" "2050818048 0 0")
file(MAKE_DIRECTORY "${WORK}/data/internaldata/fallback")
file(WRITE "${WORK}/data/internaldata/fallback/tex.png" "png")
set(manifest "")
foreach(n IN LISTS names)
  string(APPEND manifest "${n}\tstaged/${n}\n")
endforeach()
file(WRITE "${WORK}/manifest" "${manifest}")
file(WRITE "${WORK}/sources" "data/gen.zna\t${WORK}/gen.zna\n")

function(run_catalogue result_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST=${WORK}/manifest -DSOURCES=${WORK}/sources
                          -DDATA_DIR=${WORK}/data -DOUTPUT=${WORK}/resources.txt -P "${SCRIPT}"
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  set(${result_var} "${rc}" PARENT_SCOPE)
  set(catalogue_error "${err}" PARENT_SCOPE)
endfunction()

run_catalogue(rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a clean tree was refused: ${catalogue_error}")
endif()
file(READ "${WORK}/resources.txt" got)
set(want "7\n0 \"data/a.png\" 2\n1 \"data/font.xml\" 3\n2 \"data/sub/m.znm\" 4\n3 \"data/gen.zna\" 5\n4 \"data/s q.wav\" 0\n5 \"data/music.ogg\" 1\n6 \"data/w.znw\" 6\n")
if(NOT got STREQUAL want)
  message(FATAL_ERROR "catalogue:\n${got}\nwanted:\n${want}")
endif()

# A comment in a packaged token file, generated or not, stops the build.
foreach(bad IN ITEMS "${WORK}/data/notes.txt" "${WORK}/gen.zna")
  file(READ "${bad}" good_text)
  file(WRITE "${bad}" "${good_text} ; a comment")
  run_catalogue(rc)
  if(rc EQUAL 0 OR NOT catalogue_error MATCHES "';' outside a string")
    message(FATAL_ERROR "${bad}: a comment was let through (${catalogue_error})")
  endif()
  file(WRITE "${bad}" "${good_text}")
endforeach()
