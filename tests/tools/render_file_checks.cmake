# render's checks of its input and output files, through the command line.
#
#   cmake -DHOST=<prog|args...> -DPLUGIN=<module> -DWORK=<dir> [-DHARD_LINK=ON] -P render_file_checks.cmake
#
# 1. in.wav: the built-in signal rendered through the plug-in; rendering it again warns of nothing.
# 2. An output that names the input file, spelled as the input, through "./" and (HARD_LINK) as a
#    hard link of it: exit 1 with the reason, and in.wav is left as it was.
# 3. cut.wav: in.wav without its last 1000 bytes (`head`, on the machine that runs the tests):
#    rendered all the same, with a warning on stderr that it is shorter than its header says.
string(REPLACE "|" ";" host "${HOST}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(in "${WORK}/in.wav")
set(kept "${WORK}/kept.wav")

include(${CMAKE_CURRENT_LIST_DIR}/host_run.cmake)

# Runs the host; checks the exit code and that stderr matches (or, for "", holds no warning).
function(render_expect exit stderr)
  execute_process(COMMAND ${host} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r" "" err "${err}")
  if(NOT "${rc}" STREQUAL "${exit}")
    message(FATAL_ERROR "${ARGN}: exit code ${rc}, expected ${exit}\n${out}\n${err}")
  endif()
  if(stderr STREQUAL "" AND err MATCHES "warning")
    message(FATAL_ERROR "${ARGN}: an unexpected warning\n${err}")
  elseif(NOT err MATCHES "${stderr}")
    message(FATAL_ERROR "${ARGN}: stderr does not match '${stderr}'\n${err}")
  endif()
endfunction()

# 1.
host_run(--rate 48000 --length 0.05 --tail 0 render "${PLUGIN}" "${in}")
file(COPY_FILE "${in}" "${kept}")
render_expect(0 "" --tail 0 render "${PLUGIN}" "${in}" "${WORK}/again.wav")

# 2.
set(names "${in}" "${WORK}/./in.wav")
if(HARD_LINK)
  file(CREATE_LINK "${in}" "${WORK}/link.wav")
  list(APPEND names "${WORK}/link.wav")
endif()
foreach(out IN LISTS names)
  render_expect(1 "names the input file" --tail 0 render "${PLUGIN}" "${in}" "${out}")
  expect_same_files("${in}" "${kept}" "render overwrote its input through ${out}")
endforeach()

# 3.
file(SIZE "${in}" size)
math(EXPR cut "${size} - 1000")
execute_process(COMMAND head -c ${cut} "${in}" OUTPUT_FILE "${WORK}/cut.wav" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "head -c could not cut the file")
endif()
render_expect(0 "warning: .*cut.wav is shorter than its header says" --tail 0 render "${PLUGIN}" "${WORK}/cut.wav"
              "${WORK}/cut-out.wav")
