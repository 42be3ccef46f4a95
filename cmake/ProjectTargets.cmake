# Every folder of the layout is one static library built from the *.cpp files
# beside its CMakeLists.txt, with one GoogleTest executable built from its
# tests/*.cpp. Globbing keeps folders independent: adding a unit never means
# editing a shared list.

find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
include(GoogleTest)

# ccache keeps every build tree's objects in one cache outside the clone, so work trees in other
# folders and later CI runs reuse them. The four trees CI builds (plain, two sanitizers, fuzz) need
# more than ccache's default 5 GB, which otherwise evicts one tree's objects while building the next.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
    CCACHE_MAXSIZE=16G ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

add_compile_options(-Wall -Wextra -Wshadow $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
# CI turns every warning into an error (scripts/test and scripts/test-sanitizers switch it on).
option(WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
if(WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
if(SANITIZE)
  add_compile_options(-fsanitize=${SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${SANITIZE})
endif()

# GNU ld took minutes over the test programs' debug information; lld links them in seconds.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld PROJECT_HAS_LLD)
if(PROJECT_HAS_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# With clang, LIBFUZZER=ON instruments every library for coverage and adds the libFuzzer targets
# (scripts/fuzz builds and runs them). The same tree serves the sanitizer tests: a program
# linked without libFuzzer takes the coverage hooks' empty defaults from the sanitizer runtime.
option(LIBFUZZER "Build the libFuzzer targets and instrument the libraries for them (clang only)" OFF)
if(LIBFUZZER)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_custom_target(fuzz_targets)
endif()

# project_fuzz_target(<name> <source> <libraries...>): a libFuzzer target, built with
# `fuzz_targets` when LIBFUZZER is on.
function(project_fuzz_target name source)
  if(NOT LIBFUZZER)
    return()
  endif()
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_targets ${name})
endfunction()

# project_library(<name> LABEL <label> [DEPENDS <targets...>])
function(project_library name)
  cmake_parse_arguments(ARG "" "LABEL" "DEPENDS" ${ARGN})
  if(testing IN_LIST ARG_DEPENDS)
    message(FATAL_ERROR "${name}: the test support library is for test programs only")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} Threads::Threads)
  set_target_properties(${name} PROPERTIES PROJECT_LABEL "${ARG_LABEL}")
endfunction()

set(TEST_OPTIMIZATION -O1 CACHE STRING "Optimisation of the test programs' own code")

# project_test_program(<name> <sources...>): a GoogleTest program with the test support library
# (testing/); the caller links what it tests and registers its tests.
function(project_test_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE testing GTest::gmock GTest::gtest_main)
endfunction()

# project_tests(<library> LABEL <label> [DEPENDS <extra targets...>])
# Builds <library>_tests from tests/*.cpp and registers every test case with CTest.
function(project_tests library)
  cmake_parse_arguments(ARG "" "LABEL" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources OR NOT TARGET ${library})
    return()
  endif()
  project_test_program(${library}_tests ${sources})
  # Test code is fixtures and assertions: compiled with the libraries' optimisation it took twice
  # as long to build and ran no faster that anyone would notice.
  target_compile_options(${library}_tests PRIVATE ${TEST_OPTIMIZATION})
  target_link_libraries(${library}_tests PRIVATE ${library} ${ARG_DEPENDS})
  # The tests of every library with windows run them on the headless backend.
  get_target_property(links ${library} LINK_LIBRARIES)
  if(library STREQUAL platform_ui OR platform_ui IN_LIST links)
    target_link_libraries(${library}_tests PRIVATE platform_backend)
  endif()
  target_compile_definitions(${library}_tests PRIVATE
    TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests"
    TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  # A parameter's value is no part of a test's name: values printed as raw bytes (pointers
  # included) would name the test differently in every build.
  gtest_discover_tests(${library}_tests
    NO_PRETTY_VALUES
    PROPERTIES LABELS "${ARG_LABEL}"
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
