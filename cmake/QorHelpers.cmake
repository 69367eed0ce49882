# Shared build rules: warnings, sanitizers, and the three kinds of target
# the project is made of (layers, modules, tests).

add_library(qor_options INTERFACE)
target_compile_options(qor_options INTERFACE -Wall -Wextra)
# GCC 12 warns falsely about memcpy bounds and overlap inside std::string at
# -O2 (its own library code, fixed in GCC 13); the sanitizer build checks the
# real bounds at run time.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(qor_options INTERFACE -Wno-array-bounds -Wno-stringop-overflow -Wno-restrict)
endif()
if(QOR_SANITIZE)
  target_compile_options(qor_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(qor_options INTERFACE -fsanitize=address,undefined)
  # The sanitizer build only has to find faults: light optimisation and line
  # tables keep its compile time and its stack traces reasonable.
  target_compile_options(qor_options INTERFACE -O1 -g1)
endif()
# Fuzzing (clang only, with QOR_SANITIZE): every layer carries libFuzzer's
# coverage instrumentation; the fuzz targets link libFuzzer itself.
option(QOR_FUZZ "Instrument for libFuzzer and link the fuzz targets with it" OFF)
if(QOR_FUZZ)
  target_compile_options(qor_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# qor_layer(<target> [DEPENDS <libs>...])
# A static library made of every source in the calling folder (sub-folders
# included). Headers are included as "<folder>/<header>.h" from src/.
function(qor_layer target)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(sources)
    add_library(${target} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)  # headers only, so far
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} ${scope} qor_options ${ARG_DEPENDS})
endfunction()

# qor_test(<target> [DEPENDS <libs>...] [SOURCES <files>...] [PROPERTIES <name> <value>...])
# One test executable; without SOURCES it takes every *.cpp in the folder.
# PROPERTIES are set on every test it holds (RESOURCE_LOCK for tests that
# bind fixed ports, say).
function(qor_test target)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SOURCES;PROPERTIES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB_RECURSE ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE qor_options ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
  # GoogleTest's headers dominate the compile time of a test file. A
  # precompiled header holds its build folder's absolute paths, so with a
  # compiler cache the tests are left to the cache, which then serves them
  # to any clone.
  if(NOT QOR_CCACHE)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 ${ARG_PROPERTIES})
endfunction()
