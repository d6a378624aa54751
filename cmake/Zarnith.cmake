# zn_library(NAME DIR [DEPS ...])
# A static library from every .cpp directly in DIR. Sources are globbed so that adding a file
# needs no edit here; includes are rooted at the repository ("engine/core/check.h").
# A folder without sources yet gives an interface library, so families can be linked before
# their first object lands.
function(zn_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# zn_test(NAME DIR [LIBS ...])
# One GoogleTest program from every .cpp in DIR, its cases registered with CTest. Tests run
# headless (offscreen video, silent audio; see test_env.cpp) in a scratch directory of their own;
# ZN_SOURCE_DIR and ZN_BINARY_DIR in their environment name the source and build trees.
# Set ZN_TEST_GL before the call for a program whose tests open a GL context.
function(zn_test name dir)
  file(GLOB srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  add_executable(${name} ${srcs} "${PROJECT_SOURCE_DIR}/cmake/test_env.cpp")
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ZN_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZN_TEST_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}.work")
  file(MAKE_DIRECTORY "${work}")
  set(props "")
  if(ZN_TEST_GL)
    # Mesa's drivers keep allocations past exit and its threads upset the leak checker's
    # tracer, so programs that open a GL context are checked for memory errors only.
    set(props PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY "${work}" DISCOVERY_TIMEOUT 60 ${props})
endfunction()

# zn_bench(NAME SOURCES... LIBS ...) is spelled out per program in bench/.
function(zn_bench name src)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE ${ARGN} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# zn_fuzz(NAME SOURCE LIBS ...): a libFuzzer target, built only with ZN_FUZZ.
function(zn_fuzz name src)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY ZN_FUZZ_TARGETS ${name})
endfunction()

# zn_engine_area(AREA [DEPS ...]): the library zn_AREA from engine/AREA.
function(zn_engine_area area)
  zn_library(zn_${area} "${CMAKE_CURRENT_SOURCE_DIR}" ${ARGN})
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt.
macro(zn_add_subfolders)
  file(GLOB _zn_children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(_zn_child ${_zn_children})
    if(IS_DIRECTORY "${_zn_child}" AND EXISTS "${_zn_child}/CMakeLists.txt")
      add_subdirectory("${_zn_child}")
    endif()
  endforeach()
endmacro()
