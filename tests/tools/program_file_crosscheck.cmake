# A program file written by the plug-in's side, read by the host's reader.
#
#   cmake -DHOST=<prog|args...> -DPLUGIN=<module> -DFILE=<program.fxp> -DFILE_SLOT=<n>
#         -DOTHER_SLOT=<m> -DWORK=<dir> -P program_file_crosscheck.cmake
#
# FILE is the program the plug-in itself loads into slot FILE_SLOT when an instance is created.
# The host reads FILE's header, hands its chunk to an instance standing on OTHER_SLOT
# (effSetChunk) and saves; that must equal the program saved from slot FILE_SLOT directly.
string(REPLACE "|" ";" host "${HOST}")
file(MAKE_DIRECTORY "${WORK}")
set(direct "${WORK}/direct.fxp")
set(through "${WORK}/through-host-reader.fxp")
file(REMOVE "${direct}" "${through}")

function(run)
  execute_process(COMMAND ${host} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}: exit code ${rc}\n${out}\n${err}")
  endif()
endfunction()

run(--program-slot ${FILE_SLOT} save-program "${PLUGIN}" "${direct}")
run(--program-slot ${OTHER_SLOT} --program "${FILE}" save-program "${PLUGIN}" "${through}")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${direct}" "${through}" RESULT_VARIABLE differ)
if(differ)
  file(READ "${direct}" hd HEX)
  file(READ "${through}" ht HEX)
  message(FATAL_ERROR "${FILE} read by the host gives another program than slot ${FILE_SLOT}\n direct: ${hd}\n host:   ${ht}")
endif()
