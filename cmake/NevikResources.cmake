# Module resources: the files a module carries and opens by name through ResourceNode.
#
#   nevik_add_resources(TARGET <target> LIST <list-file>)
#
# The list file names one resource a line (blank lines and lines starting with '#' are skipped):
#
#   <TYPE> "<Name>" "<file>" [DEPENDS <target>]
#
#   TYPE     resource type: ZIP, FXP or PNG (letters, digits, '_')
#   Name     resource name, the file name the code opens without its type: "Init" is opened
#            as "Init.fxp"; compared without regard to case, stored in upper case
#   file     the data; relative paths are taken from the list file's folder; ${VAR} references
#            are expanded, e.g. ${NEVIK_GENERATED_DIR} (<build>/generated) for generated files
#   DEPENDS  the target that generates the file, when it is built in the same tree
#
# Windows: a resource script is generated into the build and compiled by windres into the target.
# Linux: cmake/embed-resources.cmake turns every file into a byte array of a generated source file
# that defines the module's resource table (vfs/resource_table.h).
# Both rebuild when a listed file changes; the list itself is read at configure time.

set(NEVIK_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated CACHE INTERNAL "Files generated for resources")
set(NEVIK_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed-resources.cmake CACHE INTERNAL "")

# Parses a resource list into the caller's variables <prefix>_TYPES, _NAMES, _FILES, _TARGETS.
function(nevik_read_resource_list list_file prefix)
  get_filename_component(list_dir ${list_file} DIRECTORY)
  file(STRINGS ${list_file} lines)
  set(types "")
  set(names "")
  set(files "")
  set(targets "")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(CONFIGURE "${line}" line)
    separate_arguments(fields UNIX_COMMAND "${line}")
    list(LENGTH fields count)
    set(where "${list_file}:${number}")
    if(NOT (count EQUAL 3 OR count EQUAL 5))
      message(FATAL_ERROR "${where}: expected <TYPE> \"<Name>\" \"<file>\" [DEPENDS <target>]")
    endif()
    list(GET fields 0 type)
    list(GET fields 1 name)
    list(GET fields 2 file)
    if(NOT type MATCHES "^[A-Za-z0-9_]+$")
      message(FATAL_ERROR "${where}: resource type '${type}' must be letters, digits or '_'")
    endif()
    if(name STREQUAL "" OR name MATCHES "[\"\\\\#]" OR name MATCHES "^[0-9]")
      message(FATAL_ERROR "${where}: resource name '${name}' must be non-empty, without quotes, '\\' or '#', not starting with a digit")
    endif()
    if(file MATCHES "[\"]")
      message(FATAL_ERROR "${where}: file names must not contain quotes")
    endif()
    if(NOT IS_ABSOLUTE "${file}")
      set(file "${list_dir}/${file}")
    endif()
    set(target "-")  # a placeholder: CMake lists drop empty elements
    if(count EQUAL 5)
      list(GET fields 3 keyword)
      list(GET fields 4 target)
      if(NOT keyword STREQUAL "DEPENDS")
        message(FATAL_ERROR "${where}: expected DEPENDS <target> after the file")
      endif()
    endif()
    string(TOUPPER "${type}" type)
    string(TOUPPER "${name}" name)
    # Lists of names with spaces: keep one element per resource by escaping nothing but ';'.
    if(name MATCHES ";" OR file MATCHES ";")
      message(FATAL_ERROR "${where}: ';' is not allowed in resource names or file names")
    endif()
    list(APPEND types "${type}")
    list(APPEND names "${name}")
    list(APPEND files "${file}")
    list(APPEND targets "${target}")
  endforeach()
  set(${prefix}_TYPES "${types}" PARENT_SCOPE)
  set(${prefix}_NAMES "${names}" PARENT_SCOPE)
  set(${prefix}_FILES "${files}" PARENT_SCOPE)
  set(${prefix}_TARGETS "${targets}" PARENT_SCOPE)
endfunction()

# Writes `content` to `path` only when it differs, so that reconfiguring does not rebuild.
function(nevik_write_if_changed path content)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${path} "${content}")
endfunction()

function(nevik_add_resources)
  cmake_parse_arguments(R "" "TARGET;LIST" "" ${ARGN})
  if(NOT R_TARGET OR NOT R_LIST)
    message(FATAL_ERROR "nevik_add_resources(TARGET <target> LIST <list-file>)")
  endif()
  get_filename_component(list_file ${R_LIST} ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  nevik_read_resource_list(${list_file} RES)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${R_TARGET}-resources)
  file(MAKE_DIRECTORY ${out_dir})

  # One pass over the entries writes both forms; each platform uses its own.
  set(script "// Generated from ${list_file} by nevik_add_resources. Do not edit.\n")
  set(manifest "# Generated from ${list_file} by nevik_add_resources. Do not edit.\n")
  string(APPEND manifest "set(list_file [==[${list_file}]==])\n")
  set(files "")
  list(LENGTH RES_TYPES count)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      list(GET RES_TYPES ${i} type)
      list(GET RES_NAMES ${i} name)
      list(GET RES_FILES ${i} file)
      list(GET RES_TARGETS ${i} target)
      list(APPEND files "${file}")
      if(NOT target STREQUAL "-")
        add_dependencies(${R_TARGET} ${target})
      endif()
      # LANGUAGE statements keep windres from joining a file name and the next quoted name into
      # one string; neutral is also the language FindResourceA falls back to.
      string(APPEND script "LANGUAGE 0, 0\n\"${name}\" ${type} \"${file}\"\n")
      string(APPEND manifest "list(APPEND types [==[${type}]==])\n")
      string(APPEND manifest "list(APPEND names [==[${name}]==])\n")
      string(APPEND manifest "list(APPEND files [==[${file}]==])\n")
    endforeach()
  endif()

  if(WIN32)
    set(rc ${out_dir}/resources.rc)
    nevik_write_if_changed(${rc} "${script}")
    target_sources(${R_TARGET} PRIVATE ${rc})
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${files}")
  else()
    set(manifest_file ${out_dir}/resources.cmake)
    nevik_write_if_changed(${manifest_file} "${manifest}")
    set(table ${out_dir}/resource_table.cpp)
    add_custom_command(
      OUTPUT ${table}
      COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest_file} -DOUTPUT=${table} -P ${NEVIK_EMBED_SCRIPT}
      DEPENDS ${manifest_file} ${NEVIK_EMBED_SCRIPT} ${files}
      COMMENT "Embedding the resources of ${R_TARGET}"
      VERBATIM)
    target_sources(${R_TARGET} PRIVATE ${table})
    set_source_files_properties(${table} PROPERTIES INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/source)
  endif()
endfunction()
