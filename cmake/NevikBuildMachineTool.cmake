# Tools that generate files during the build run on the build machine. Natively each is an
# ordinary executable target (with the project's warnings and sanitizers); in cross builds its
# sources are compiled here with the build machine's own compiler instead:
#
#   nevik_build_machine_tool(<name> STD <c++17|c++20> SOURCES <files...>
#                            [DEPENDS <headers...>] [ARGS <compiler arguments...>])
#
# compiles SOURCES into ${CMAKE_CURRENT_BINARY_DIR}/<name>-build-machine, rebuilt when a source
# or one of DEPENDS changes. ARGS follow the sources: include folders, extra warnings, libraries
# (-lpng ...). Sets <name>_TOOL in the caller's scope to the executable's path, to be used both
# as the command and as the dependency of the custom commands that run it; natively the caller
# sets <name>_TOOL to its executable target, which serves as both as well.

function(nevik_build_machine_tool name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "STD" "SOURCES;DEPENDS;ARGS")
  find_program(NEVIK_BUILD_MACHINE_CXX NAMES c++ g++ clang++ REQUIRED)
  set(tool ${CMAKE_CURRENT_BINARY_DIR}/${name}-build-machine)
  add_custom_command(OUTPUT ${tool}
    COMMAND ${NEVIK_BUILD_MACHINE_CXX} -std=${arg_STD} -O1 -Wall -Wextra -Werror -o ${tool} ${arg_SOURCES} ${arg_ARGS}
    DEPENDS ${arg_SOURCES} ${arg_DEPENDS}
    COMMENT "Compiling ${name} for the build machine"
    VERBATIM)
  set(${name}_TOOL ${tool} PARENT_SCOPE)
endfunction()
