# nevikhost info on a third-party Linux VST 2 plug-in from Debian, when one is installed.
#
#   cmake -DHOST=<nevikhost> -P third_party_info.cmake
#
# Prints "SKIPPED: ..." (the test's skip expression) when no plug-in is found.
set(candidates
  /usr/lib/lxvst/DragonflyRoomReverb-vst.so
  /usr/lib/vst/lsp-plugins/comp-delay-stereo.so)
file(GLOB more /usr/lib/lxvst/*.so /usr/lib/vst/*.so /usr/lib/vst/*/*.so)
list(APPEND candidates ${more})
set(plugin "")
foreach(c IN LISTS candidates)
  if(EXISTS "${c}")
    set(plugin "${c}")
    break()
  endif()
endforeach()
if(plugin STREQUAL "")
  message(STATUS "SKIPPED: no third-party VST 2 plug-in installed (Debian: dragonfly-reverb-vst or lsp-plugins-vst)")
  return()
endif()
execute_process(COMMAND ${HOST} info "${plugin}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nevikhost info ${plugin}: exit code ${rc}\n${out}\n${err}")
endif()
foreach(pattern "\nname: [^\n]+" "\nvendor: [^\n]+" "\nunique-id: 0x[0-9A-F]+\n" "\ninputs: [0-9]+\n"
                "\noutputs: [1-9][0-9]*\n" "\nflags: 0x[0-9A-F]+\n" "\ncan-do.nevikhostUnknownQuestion: ")
  if(NOT "\n${out}" MATCHES "${pattern}")
    message(FATAL_ERROR "no line matching '${pattern}' in the info of ${plugin}:\n${out}")
  endif()
endforeach()
string(REGEX MATCH "name: [^\n]+" name "${out}")
string(REGEX MATCH "unique-id: [^\n]+" id "${out}")
message(STATUS "${plugin}: ${name}, ${id}")
