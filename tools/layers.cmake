# cmake -DROOT=<checkout> -P layers.cmake
# The order of the code's areas, lowest first. Areas on one line are peers: neither uses the
# other. An area includes only its own headers and those of the lines above it, and an engine
# area's library lists only libraries of the lines above it, so nothing runs back up and the
# libraries form no circle. Stops with every include or library that breaks the order.
set(layers
  "engine/lua"
  "engine/core"
  "engine/math"
  "engine/io"
  "engine/data"
  "engine/util engine/triangulation engine/resource engine/input engine/collision"
  "engine/render engine/sound"
  "engine/glrender engine/object"
  "engine/level"
  "engine/script"
  "engine/engine"
  "objects/hex"
  "testbed"
  "testbed/basicgameobjects"
  "testbed/gopolylines testbed/gamelogic testbed/zidu"
  "testbed/go_characters testbed/gyrogameobjects"
  "testbed/welmiogameobjects"
  "testbed/Zarnith")

# Inside an area the files may keep an order of their own, the same way: a file (a header and
# its source, named without the extension) includes only the area's files on the lines above
# its own. Every file of such an area has a place.
set(inside_engine/script
  "lua_patterns text_buffer script_host"
  "guards failure_report"
  "pattern_functions sandbox"
  "library"
  "script"
  "computation"
  "api")

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<checkout> -P layers.cmake")
endif()

# rank_lines(LINES PREFIX): <PREFIX><name> is the line each name of LINES stands on.
macro(rank_lines lines prefix)
  set(rank 0)
  foreach(line IN LISTS ${lines})
    string(REPLACE " " ";" peers "${line}")
    foreach(name IN LISTS peers)
      set(${prefix}${name} ${rank})
    endforeach()
    math(EXPR rank "${rank} + 1")
  endforeach()
endmacro()

rank_lines(layers rank_of_)

# check_below(PREFIX USED USER UNKNOWN AGAINST): a fault, UNKNOWN when USED has no rank
# (<PREFIX><name>), AGAINST when it is not below USER's.
macro(check_below prefix used user unknown against)
  if(NOT DEFINED ${prefix}${used})
    list(APPEND faults "${unknown}")
  elseif(NOT ${prefix}${used} LESS ${prefix}${user})
    list(APPEND faults "${against}")
  endif()
endmacro()

set(faults "")

# Every folder with sources under these tops must have a place in the order.
foreach(top engine objects testbed)
  file(GLOB folders LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/${top}/*")
  foreach(folder IN LISTS folders)
    if(IS_DIRECTORY "${ROOT}/${folder}" AND NOT DEFINED rank_of_${folder})
      file(GLOB_RECURSE srcs "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
      if(srcs)
        list(APPEND faults "${folder} has no place in the order of tools/layers.cmake")
      endif()
    endif()
  endforeach()
endforeach()

# The area a repository path lies in ("engine/core/check.h" -> "engine/core"; a file right
# under a top folder, as testbed/type_ids.h, is in the top's own area), or "" for places
# above every area (tools, tests, bench, fuzz).
function(area_of path out)
  if(path MATCHES "^(engine|objects|testbed)/[^/]+$")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    string(REGEX MATCH "^(engine|objects|testbed)/[^/]+" area "${path}")
    set(${out} "${area}" PARENT_SCOPE)
  endif()
endfunction()

foreach(line IN LISTS layers)
  string(REPLACE " " ";" peers "${line}")
  foreach(area IN LISTS peers)
    if(area MATCHES "/")
      file(GLOB_RECURSE srcs RELATIVE "${ROOT}" "${ROOT}/${area}/*.h" "${ROOT}/${area}/*.cpp")
    else()
      file(GLOB srcs RELATIVE "${ROOT}" "${ROOT}/${area}/*.h" "${ROOT}/${area}/*.cpp")
    endif()
    foreach(src IN LISTS srcs)
      file(STRINGS "${ROOT}/${src}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(inc IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" target "${inc}")
        if(NOT target MATCHES "/")
          continue()  # a file beside it
        endif()
        string(REGEX MATCH "^[^/]+" top "${target}")
        if(NOT EXISTS "${ROOT}/${top}")
          continue()  # a system or package header
        endif()
        area_of("${target}" used)
        if(used STREQUAL area)
          continue()
        endif()
        if(NOT used)
          set(used "(none)")
        endif()
        check_below(rank_of_ "${used}" "${area}" "${src} includes ${target}, which is above every area"
                    "${src} includes ${target}: ${used} is not below ${area}")
      endforeach()
    endforeach()

    # Engine libraries: zn_<area>(<area> deps...) lists only libraries of areas below.
    if(area MATCHES "^engine/(.*)$" AND EXISTS "${ROOT}/${area}/CMakeLists.txt")
      set(name "${CMAKE_MATCH_1}")
      file(READ "${ROOT}/${area}/CMakeLists.txt" text)
      string(REGEX MATCH "zn_engine_area\\(([^)]*)\\)" call "${text}")
      string(REGEX MATCHALL "zn_[a-z_]+" libs "${CMAKE_MATCH_1}")
      foreach(lib IN LISTS libs)
        string(REGEX REPLACE "^zn_" "engine/" used "${lib}")
        check_below(rank_of_ "${used}" "${area}" "${area}/CMakeLists.txt links ${lib}, which is no engine area"
                    "${area}/CMakeLists.txt links ${lib}: ${used} is not below ${area}")
      endforeach()
    endif()
  endforeach()
endforeach()

foreach(area IN ITEMS engine/script)
  rank_lines(inside_${area} file_rank_)
  file(GLOB srcs RELATIVE "${ROOT}/${area}" "${ROOT}/${area}/*.h" "${ROOT}/${area}/*.cpp")
  foreach(src IN LISTS srcs)
    get_filename_component(file "${src}" NAME_WE)
    if(NOT DEFINED file_rank_${file})
      list(APPEND faults "${area}/${src} has no place in the order of ${area} in tools/layers.cmake")
      continue()
    endif()
    file(STRINGS "${ROOT}/${area}/${src}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"${area}/")
    foreach(inc IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"${area}/([^\"/]*)\\.[a-z]+\".*" "\\1" used "${inc}")
      if(used STREQUAL file)
        continue()
      endif()
      check_below(file_rank_ "${used}" "${file}" "${area}/${src} includes ${used}, which has no place in the order of ${area}"
                  "${area}/${src} includes ${used}: it is not below ${file} in ${area}")
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Includes or libraries against the order of the areas:\n${text}")
endif()
message(STATUS "Every include and engine library runs downward")
