# nevik_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l1 l2])
#
# One GoogleTest executable registered with ctest through gtest_discover_tests. Natively it runs
# directly; in the Windows x86_64 build ctest runs it through wine64 (CMAKE_CROSSCOMPILING_EMULATOR,
# set in the top-level CMakeLists.txt to tools/run-wine.sh). Listing the tests needs the emulator
# as well, so discovery happens when ctest runs (PRE_TEST), not at build time. A cross build
# without an emulator (Windows i686: this machine runs no 32-bit Windows code) builds the test
# executables as a compile check and registers nothing.
#
# Under wine every process start costs about a second, so the Windows build registers one ctest
# per test executable (the whole GoogleTest run, with its own summary) instead of one per case.
include(GoogleTest)

function(nevik_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  nevik_target_defaults(${T_NAME})
  # GCC 12 at -O2 reports null dereferences inside GoogleTest's macros and libstdc++'s stream
  # iterators once they are inlined into a test body: none of them is ours, so optimised test
  # builds would fail on them. The plug-in's own code keeps the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${T_NAME} PRIVATE -Wno-null-dereference)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/source ${PROJECT_SOURCE_DIR}/tests)
  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    return()
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT 900)
    return()
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES LABELS "${T_LABELS}")
endfunction()
