# Program round trip through a host: save, restore into a new instance, save again, compare.
#
#   cmake -DHOST=<prog|args...> -DPLUGIN=<module> -DSLOT=<n> -DWORK=<dir> -P program_roundtrip.cmake
#
# 1. a.fxp: the program of slot SLOT, saved from a first instance (effGetChunk).
# 2. b.fxp: a second instance left on its default program is given a.fxp (effSetChunk) and saves.
# 3. a.fxp and b.fxp must be the same bytes; fresh.fxp (a third instance, default program, no
#    file) must differ from a.fxp, otherwise the test could not tell a failed restore.
string(REPLACE "|" ";" host "${HOST}")
file(MAKE_DIRECTORY "${WORK}")
set(a "${WORK}/a.fxp")
set(b "${WORK}/b.fxp")
set(fresh "${WORK}/fresh.fxp")
file(REMOVE "${a}" "${b}" "${fresh}")

include(${CMAKE_CURRENT_LIST_DIR}/host_run.cmake)

host_run(--program-slot ${SLOT} save-program "${PLUGIN}" "${a}")
host_run(--program "${a}" save-program "${PLUGIN}" "${b}")
host_run(save-program "${PLUGIN}" "${fresh}")

expect_same_files("${a}" "${b}" "the restored program differs from the saved one")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${a}" "${fresh}" RESULT_VARIABLE differ)
if(NOT differ)
  message(FATAL_ERROR "slot ${SLOT} saves the same program as the default slot: choose another slot")
endif()
file(SIZE "${a}" size)
message(STATUS "round trip of ${size} bytes through ${PLUGIN}")
