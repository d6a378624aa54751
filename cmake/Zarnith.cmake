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

# Test code is the harness around the libraries it checks, which keep the build's own flags:
# it is built for a quick compile (line tables, light optimisation) in every build type, with
# one precompiled header of the test framework and the standard library shared by every test
# target of the build. Programs are linked as fixed-address executables (with gold where it is
# found): a test case is a process of its own, and a position-independent program of this size
# spends much of a short case relocating itself, most of all under AddressSanitizer. Frame
# pointers keep the sanitizers' fast stack traces whole through test code.
set(ZN_TEST_CODE_OPTIONS -Og -g1 -fno-omit-frame-pointer)
# The sanitizers are there to check the engine. The tests' own code is linked with their
# runtime but not instrumented: it was most of the instrumented build's compile time. Being the
# same code in every build, it can be compiled once: a build given ZN_TEST_CODE_FROM links that
# build's test code (archives lib<test>_code.a and the support libraries) instead of compiling
# it again. What differs between builds is asked at run time (cmake/test_build.h).
if(ZN_SANITIZE)
  list(APPEND ZN_TEST_CODE_OPTIONS -fno-sanitize=all)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  find_program(ZN_GOLD ld.gold)
endif()

# zn_test_code(TARGET): builds TARGET as test code.
# A precompiled header serves only code compiled with the macros it was made with: SDL's flags
# define _REENTRANT (a no-op for glibc), so all test code defines it.
function(zn_test_code target)
  target_compile_options(${target} PRIVATE ${ZN_TEST_CODE_OPTIONS})
  target_compile_definitions(${target} PRIVATE _REENTRANT)
  zn_test_pch()
  target_precompile_headers(${target} REUSE_FROM zn_test_pch)
endfunction()

# zn_test_archive(NAME [SOURCES ...] [LIBS ...]): the static library NAME of test code, compiled
# here, or taken from the build named by ZN_TEST_CODE_FROM, which must have built it.
function(zn_test_archive name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBS")
  if(ZN_TEST_CODE_FROM)
    file(RELATIVE_PATH folder "${PROJECT_BINARY_DIR}" "${CMAKE_CURRENT_BINARY_DIR}")
    set(archive "${ZN_TEST_CODE_FROM}/${folder}/${CMAKE_STATIC_LIBRARY_PREFIX}${name}${CMAKE_STATIC_LIBRARY_SUFFIX}")
    if(NOT EXISTS "${archive}")
      message(FATAL_ERROR "ZN_TEST_CODE_FROM: ${archive} is missing; build the tests of ${ZN_TEST_CODE_FROM} first")
    endif()
    add_library(${name} STATIC IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${archive}")
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${arg_LIBS})
  else()
    add_library(${name} STATIC ${arg_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${arg_LIBS})
    zn_test_code(${name})
  endif()
endfunction()

# zn_test_definitions(TEST DEFINITIONS ...): compile definitions of the test program TEST's code.
function(zn_test_definitions test)
  if(NOT ZN_TEST_CODE_FROM)
    target_compile_definitions(${test}_code PRIVATE ${ARGN})
  endif()
endfunction()

# zn_test_build_file(TEST MACRO TARGET): MACRO in TEST's code is the file TARGET builds, as a
# std::string; the path is kept relative to the build folder, so that the code serves any build.
function(zn_test_build_file test macro target)
  zn_test_definitions(${test}
    "${macro}=ZN_TEST_IN_BUILD(\"$<PATH:RELATIVE_PATH,$<TARGET_FILE:${target}>,${PROJECT_BINARY_DIR}>\")")
endfunction()

# zn_test_pch(): the shared header's target, made once. Every test compile waits for it, so the
# top folder makes it before any other target: Ninja starts ready steps in the order they were
# declared, and the header is then built while the libraries are.
function(zn_test_pch)
  if(NOT TARGET zn_test_pch)
    add_library(zn_test_pch OBJECT "${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp")
    target_link_libraries(zn_test_pch PRIVATE GTest::gtest GTest::gmock)
    target_include_directories(zn_test_pch PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(zn_test_pch PRIVATE ${ZN_TEST_CODE_OPTIONS})
    target_compile_definitions(zn_test_pch PRIVATE _REENTRANT)
    target_precompile_headers(zn_test_pch PRIVATE "${PROJECT_SOURCE_DIR}/cmake/test_pch.h")
  endif()
endfunction()

# zn_test(NAME DIR [LIBS ...])
# One GoogleTest program from every .cpp in DIR, its cases registered with CTest and labelled
# NAME (ctest -L '^NAME$' runs them). Tests run headless (offscreen video, silent audio; see
# test_env.cpp) in a scratch directory of their own; ZN_SOURCE_DIR and ZN_BINARY_DIR in their
# environment name the source and build trees.
# Set ZN_TEST_GL before the call for a program whose tests open a GL context, and ZN_TEST_SLOW
# for one whose tests run the game program: CTest starts those first, so that a run does not
# end waiting on one of them.
function(zn_test name dir)
  file(GLOB srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT TARGET zn_test_env)
    # The one piece of test code each build compiles for itself: it says which build it is.
    add_library(zn_test_env OBJECT "${PROJECT_SOURCE_DIR}/cmake/test_env.cpp")
    target_include_directories(zn_test_env PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(zn_test_env PRIVATE ZN_TEST_BUILD_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      ZN_TEST_BUILD_BINARY_DIR="${PROJECT_BINARY_DIR}" ZN_TEST_BUILD_SANITIZED=$<BOOL:${ZN_SANITIZE}>)
    target_compile_options(zn_test_env PRIVATE ${ZN_TEST_CODE_OPTIONS})
  endif()
  zn_test_archive(${name}_code SOURCES ${srcs} LIBS ${ARGN} GTest::gtest GTest::gmock)
  if(NOT ZN_TEST_CODE_FROM)
    # Test files share most of what they include; a batch of eight keeps the largest program
    # from being the last step of the build.
    set_target_properties(${name}_code PROPERTIES UNITY_BUILD_BATCH_SIZE 8)
  endif()
  add_executable(${name} $<TARGET_OBJECTS:zn_test_env>)
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  # Whole: the test cases register themselves, and nothing else refers to them.
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_code>" ${ARGN}
                        GTest::gtest GTest::gmock GTest::gtest_main)
  target_link_options(${name} PRIVATE -no-pie)
  if(ZN_GOLD)
    target_link_options(${name} PRIVATE -fuse-ld=gold)
  endif()
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}.work")
  file(MAKE_DIRECTORY "${work}")
  set(props LABELS ${name})
  if(ZN_TEST_GL)
    # Mesa's drivers keep allocations past exit and its threads upset the leak checker's
    # tracer, so programs that open a GL context are checked for memory errors only.
    list(APPEND props ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
  if(ZN_TEST_SLOW)
    list(APPEND props COST 1000)
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY "${work}" DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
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
