# Runs one command and checks its exit code and output lines.
#
#   cmake -DCOMMAND=<prog|arg|...> [-DEXPECT=<line|line|...>] [-DEXPECT_EXIT=<n>]
#         [-DEXPECT_STDERR=<regex>] -P run_and_expect.cmake
#
# Items are separated by '|' so that ctest does not split them. Every EXPECT item must appear as
# a whole line of stdout (carriage returns from Windows programs are dropped first). EXPECT_EXIT
# defaults to 0.
if(NOT DEFINED EXPECT_EXIT)
  set(EXPECT_EXIT 0)
endif()
string(REPLACE "|" ";" command "${COMMAND}")
execute_process(COMMAND ${command} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r" "" out "${out}")
string(REPLACE "\r" "" err "${err}")
if(NOT "${rc}" STREQUAL "${EXPECT_EXIT}")
  message(FATAL_ERROR "exit code ${rc}, expected ${EXPECT_EXIT}\n--- stdout\n${out}\n--- stderr\n${err}")
endif()
set(missing "")
if(DEFINED EXPECT AND NOT EXPECT STREQUAL "")
  string(REPLACE "|" ";" lines "${EXPECT}")
  foreach(line IN LISTS lines)
    string(FIND "\n${out}" "\n${line}\n" at)
    if(at EQUAL -1)
      string(APPEND missing "  ${line}\n")
    endif()
  endforeach()
endif()
if(DEFINED EXPECT_STDERR AND NOT err MATCHES "${EXPECT_STDERR}")
  string(APPEND missing "  stderr matching: ${EXPECT_STDERR}\n")
endif()
if(NOT missing STREQUAL "")
  message(FATAL_ERROR "missing from the output:\n${missing}--- stdout\n${out}\n--- stderr\n${err}")
endif()
