# Warning and language settings shared by every target of the tree.
#   nevik_target_defaults(target)        : high warning level, warnings are errors in CI
#   nevik_plugin_code_defaults(target)   : plus no RTTI and no exceptions (code that runs inside a host)

option(NEVIK_WERROR "Treat warnings as errors" ON)

function(nevik_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -Wcast-align -Wnon-virtual-dtor -Woverloaded-virtual -Wnull-dereference
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
  if(NEVIK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

function(nevik_plugin_code_defaults target)
  nevik_target_defaults(${target})
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti -fno-exceptions>)
endfunction()
