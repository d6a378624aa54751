# cmake -DFROM=<build folder> -DTO=<build folder> -P copy_data.cmake
# Copies the staged data tree and the package of one build folder into another, file by file
# as FROM's data.manifest lists them (lines "name<TAB>staged file").
if(NOT FROM OR NOT TO)
  message(FATAL_ERROR "usage: cmake -DFROM=<build> -DTO=<build> -P copy_data.cmake")
endif()
file(STRINGS "${FROM}/data.manifest" lines)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([^\t]+)\t(.+)$")
    message(FATAL_ERROR "no name and file in the line '${line}' of ${FROM}/data.manifest")
  endif()
  get_filename_component(dir "${TO}/${CMAKE_MATCH_1}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${CMAKE_MATCH_2}" "${TO}/${CMAKE_MATCH_1}")
endforeach()
file(COPY_FILE "${FROM}/data.bin" "${TO}/data.bin")
