# Shared build rules of the project's targets.

set(BRENNHOLT_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wnull-dereference
    -Wformat=2 -Wimplicit-fallthrough)

# Warnings stop the build only where we choose the compiler and flags (the dev preset, which CI
# runs): another compiler or flag set a user has must not break their build over a warning.
option(BRENNHOLT_WERROR "Treat warnings as errors" OFF)
if(BRENNHOLT_WERROR)
  list(APPEND BRENNHOLT_WARNINGS -Werror)
endif()

if(BRENNHOLT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Debug builds link many test programs, each carrying the debug information of everything it
# links; compressed, it takes a fraction of the disk (the sanitizers' reports still read it).
# Only the link step changes, so the compiler cache keeps serving the objects.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()

# The fuzz build: every library carries libFuzzer's coverage counters and the address and
# undefined-behaviour sanitizers; only the fuzz targets link libFuzzer itself.
option(BRENNHOLT_FUZZ "Build the fuzz targets (clang only)" OFF)
if(BRENNHOLT_FUZZ)
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize=fuzzer-no-link,address,undefined>
                      $<$<COMPILE_LANGUAGE:C,CXX>:-fno-omit-frame-pointer>
                      $<$<COMPILE_LANGUAGE:C,CXX>:-fno-sanitize-recover=undefined>)
  add_link_options(-fsanitize=address,undefined)
endif()

# The thread sanitizer cannot share a build with the address sanitizer: the tsan preset builds
# the tests of the threaded searches with it alone.
option(BRENNHOLT_SANITIZE_THREAD "Build with the thread sanitizer" OFF)
if(BRENNHOLT_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Project code compiles warning-free; third-party headers come in as system headers.
function(brennholt_warnings target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${BRENNHOLT_WARNINGS}>)
endfunction()

# brennholt_library(name SOURCES ... DEPS ...): one library target per folder.
function(brennholt_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  brennholt_warnings(${name})
endfunction()

# brennholt_tests(name SOURCES ... DEPS ...): a GoogleTest executable registered with CTest.
function(brennholt_tests name)
  if(NOT BRENNHOLT_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  brennholt_warnings(${name})
  # The test sources themselves are compiled without optimisation: optimising their large test
  # bodies cost most of a cold build, while the code under test keeps the build's level.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "BRENNHOLT_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
