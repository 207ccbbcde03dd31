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

include(${CMAKE_CURRENT_LIST_DIR}/host_run.cmake)

host_run(--program-slot ${FILE_SLOT} save-program "${PLUGIN}" "${direct}")
host_run(--program-slot ${OTHER_SLOT} --program "${FILE}" save-program "${PLUGIN}" "${through}")
expect_same_files("${direct}" "${through}" "${FILE} read by the host gives another program than slot ${FILE_SLOT}")
