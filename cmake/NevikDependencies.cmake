# Third-party libraries, under the same target names on every platform:
#   nevik::zlib      inflate (through minizip) and libpng's own use
#   nevik::minizip   the unzip and ioapi parts of zlib's contrib/minizip
#   nevik::png       libpng
#
# Linux: Debian's -dev packages (zlib1g-dev, libminizip-dev through pkg-config "minizip",
#        libpng-dev through find_package(PNG)).
# Windows (both MinGW builds): Debian's source packages zlib and libpng1.6, fetched and unpacked
#        into <build>/_deps/src at configure time by cmake/windows-deps.sh when missing, compiled
#        here as static libraries with the cross compiler (warnings off: not our code).
# NEVIK_MINIZIP_FROM_SOURCE (native builds): compile minizip from the same Debian source instead
#        of linking libminizip, so that sanitizer and fuzzer builds instrument it too.
#
# Also included from here: NevikResources.cmake (nevik_add_resources), and on Windows the RC
# language that the resource script needs.

option(NEVIK_MINIZIP_FROM_SOURCE "Native builds: compile minizip from Debian's zlib source package" OFF)

set(NEVIK_DEPS_SOURCE_DIR ${CMAKE_BINARY_DIR}/_deps/src CACHE PATH "Unpacked Debian source packages")

# Fetches the named Debian source packages into NEVIK_DEPS_SOURCE_DIR unless they are there.
function(nevik_fetch_debian_sources)
  set(missing "")
  foreach(pkg ${ARGN})
    if(NOT EXISTS ${NEVIK_DEPS_SOURCE_DIR}/${pkg}/.complete)
      list(APPEND missing ${pkg})
    endif()
  endforeach()
  if(missing)
    message(STATUS "Fetching Debian source packages: ${missing}")
    execute_process(
      COMMAND bash ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows-deps.sh ${NEVIK_DEPS_SOURCE_DIR} ${missing}
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "Could not fetch the Debian source packages ${missing} (see cmake/windows-deps.sh)")
    endif()
  endif()
endfunction()

# Third-party static library from fetched sources: position independent, warnings off.
function(nevik_third_party_library name)
  add_library(${name} STATIC ${ARGN})
  set_target_properties(${name} PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${name} PRIVATE -w)
endfunction()

function(nevik_minizip_from_source zlib_target)
  set(dir ${NEVIK_DEPS_SOURCE_DIR}/zlib/contrib/minizip)
  nevik_third_party_library(nevik_minizip ${dir}/unzip.c ${dir}/ioapi.c)
  target_include_directories(nevik_minizip SYSTEM PUBLIC ${dir})
  target_link_libraries(nevik_minizip PUBLIC ${zlib_target})
  add_library(nevik::minizip ALIAS nevik_minizip)
endfunction()

if(WIN32)
  enable_language(RC)
  nevik_fetch_debian_sources(zlib libpng1.6)

  # zlib
  set(zdir ${NEVIK_DEPS_SOURCE_DIR}/zlib)
  set(zsources adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate
               inftrees trees uncompr zutil)
  list(TRANSFORM zsources PREPEND ${zdir}/)
  list(TRANSFORM zsources APPEND .c)
  nevik_third_party_library(nevik_zlib ${zsources})
  target_include_directories(nevik_zlib SYSTEM PUBLIC ${zdir})
  add_library(nevik::zlib ALIAS nevik_zlib)

  nevik_minizip_from_source(nevik::zlib)

  # libpng, configured with its prebuilt default configuration header.
  set(pdir ${NEVIK_DEPS_SOURCE_DIR}/libpng1.6)
  set(pconfig ${CMAKE_BINARY_DIR}/_deps/png-config)
  configure_file(${pdir}/scripts/pnglibconf.h.prebuilt ${pconfig}/pnglibconf.h COPYONLY)
  set(psources png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans
               pngwio pngwrite pngwtran pngwutil)
  list(TRANSFORM psources PREPEND ${pdir}/)
  list(TRANSFORM psources APPEND .c)
  nevik_third_party_library(nevik_png ${psources})
  target_include_directories(nevik_png SYSTEM PUBLIC ${pdir} ${pconfig})
  target_compile_definitions(nevik_png PRIVATE PNG_ARM_NEON_OPT=0 PNG_INTEL_SSE_OPT=0)
  target_link_libraries(nevik_png PUBLIC nevik::zlib)
  add_library(nevik::png ALIAS nevik_png)
else()
  find_package(ZLIB REQUIRED)
  add_library(nevik::zlib ALIAS ZLIB::ZLIB)

  if(NEVIK_MINIZIP_FROM_SOURCE)
    nevik_fetch_debian_sources(zlib)
    nevik_minizip_from_source(ZLIB::ZLIB)
  else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(NEVIK_MINIZIP REQUIRED IMPORTED_TARGET minizip)
    add_library(nevik_minizip INTERFACE)
    target_link_libraries(nevik_minizip INTERFACE PkgConfig::NEVIK_MINIZIP ZLIB::ZLIB)
    add_library(nevik::minizip ALIAS nevik_minizip)
  endif()

  find_package(PNG REQUIRED)
  add_library(nevik::png ALIAS PNG::PNG)
endif()

include(NevikResources)
