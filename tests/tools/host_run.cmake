# Helpers of the program file scripts: run the host, compare two files.
#   host_run(args...)                   runs ${host} with the arguments, fails on a non-zero exit
#   expect_same_files(a b message)      fails with both files in hex when they differ
function(host_run)
  execute_process(COMMAND ${host} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}: exit code ${rc}\n${out}\n${err}")
  endif()
endfunction()

function(expect_same_files a b message)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${a}" "${b}" RESULT_VARIABLE differ)
  if(differ)
    file(READ "${a}" ha HEX)
    file(READ "${b}" hb HEX)
    message(FATAL_ERROR "${message}\n ${a}: ${ha}\n ${b}: ${hb}")
  endif()
endfunction()
