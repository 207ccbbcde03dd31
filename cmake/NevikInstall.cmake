# Installing the two plug-ins, and the Debian package of both (native Linux builds only).
#
#   cmake --install BUILD                 ~/.vst/NevikVerb.so and ~/.lv2/NevikVerb.lv2/ (the default
#                                         prefix of a Linux build is the home folder of the user who
#                                         configured it)
#   cmake --install BUILD --prefix /usr   /usr/lib/vst/NevikVerb.so and /usr/lib/lv2/NevikVerb.lv2/, and
#                                         the fonts' notices in /usr/share/doc/nevikverb/copyright
#   cd BUILD && cpack -G DEB              nevikverb_<version>_amd64.deb: both, in the /usr layout
#
# The prefix decides the layout when the install runs: a home folder (the configuring user's, or
# $HOME of the install) gets the folders VST and LV2 hosts search there, `.vst` and `.lv2`; any
# other prefix gets `lib/vst` and `lib/lv2` below it (/usr and /usr/local are both searched by
# hosts). So one configured tree installs for a user or for the system, and CPack (which installs
# into a staging folder under its own prefix /usr) gets the system layout.

if(WIN32 OR NOT TARGET NevikVerb)
  return()
endif()

set(NEVIK_CONFIGURING_HOME "$ENV{HOME}")
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND NEVIK_CONFIGURING_HOME)
  set(CMAKE_INSTALL_PREFIX "${NEVIK_CONFIGURING_HOME}" CACHE PATH "Install prefix: a home folder or e.g. /usr" FORCE)
endif()

set(lv2_install "")
if(TARGET nevik_lv2_bundle)
  set(lv2_install "file(INSTALL DESTINATION \"\${prefix}/\${lv2_dir}\" TYPE DIRECTORY FILES \"${NEVIK_LV2_BUNDLE_DIR}\"
                    PATTERN \"*.partial\" EXCLUDE)")
endif()
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  get_filename_component(prefix \"\${prefix}\" ABSOLUTE)
  if(prefix STREQUAL \"${NEVIK_CONFIGURING_HOME}\" OR (DEFINED ENV{HOME} AND prefix STREQUAL \"\$ENV{HOME}\"))
    set(vst_dir .vst)
    set(lv2_dir .lv2)
  else()
    set(vst_dir lib/vst)
    set(lv2_dir lib/lv2)
  endif()
  file(INSTALL DESTINATION \"\${prefix}/\${vst_dir}\" TYPE MODULE FILES \"$<TARGET_FILE:NevikVerb>\")
  ${lv2_install}
  # The fonts' notices go with the package (a user's install keeps the checkout's copy).
  if(NOT vst_dir STREQUAL .vst)
    file(INSTALL DESTINATION \"\${prefix}/share/doc/nevikverb\" TYPE FILE
         FILES \"${PROJECT_SOURCE_DIR}/resources/copyright\")
  endif()
")

set(CPACK_PACKAGE_NAME nevikverb)
set(CPACK_PACKAGE_VENDOR NevikCode)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "NevikVerb: a feedback delay network reverb and effect (VST 2.4 and LV2)")
set(CPACK_PACKAGE_DESCRIPTION "Reverbs, echoes, filters, modulation effects and dynamics from one network of four
delay lines, with its editor, as a Linux VST 2.4 plug-in (/usr/lib/vst) and an LV2 plug-in with its
factory programs as presets (/usr/lib/lv2).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER NevikCode)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # dpkg-shlibdeps (dpkg-dev) names the libraries the modules use
include(CPack)
