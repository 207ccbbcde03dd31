# platform.cmake: neviklib, the UI library's platform layer (view tree, editor window, OpenGL context, input,
# settings store, OS services).
#   Windows : Win32 child window, WGL, registry, COMDLG32
#   Linux   : two window-system layers, and the program that links neviklib picks one by its target
#             property NEVIK_WINDOW_SYSTEM:
#               X11        neviklib_x11: an Xlib child window in the host's window, GLX, the X11
#                          clipboard (the plug-in module, our host)
#               (unset)    neviklib_offscreen: no windows; an offscreen OSMesa context (tests and the
#                          picture tools draw frames with it)
#             Both: the settings file under the XDG config folder, the desktop's dialog program for
#             questions and files, xdg-open for folders, threads and clock from the C++ library. libGL and OSMesa both define the gl* entry points, so a program links only one.
# Included from source/neviklib/CMakeLists.txt.
add_library(neviklib STATIC
  editor-window.cpp
  gl-context.cpp
  settings-store.cpp
  ui-event.cpp
  ui-view.cpp)
if(WIN32)
  target_sources(neviklib PRIVATE
    editor-window-win32.cpp
    gl-context-win32.cpp
    platform-services-win32.cpp
    settings-store-win32.cpp)
  target_link_libraries(neviklib PUBLIC opengl32 gdi32 user32 comdlg32 shell32 advapi32)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(NEVIK_OSMESA REQUIRED IMPORTED_TARGET osmesa)
  pkg_check_modules(NEVIK_X11 REQUIRED IMPORTED_TARGET x11)
  pkg_check_modules(NEVIK_GLX REQUIRED IMPORTED_TARGET gl)
  find_package(Threads REQUIRED)
  target_sources(neviklib PRIVATE settings-store-posix.cpp platform-services-posix.cpp)
  target_link_libraries(neviklib PUBLIC Threads::Threads ${CMAKE_DL_LIBS})

  add_library(neviklib_x11 STATIC
    editor-window-x11.cpp
    gl-context-glx.cpp
    platform-services-x11.cpp)
  target_link_libraries(neviklib_x11 PUBLIC neviklib PkgConfig::NEVIK_X11 PkgConfig::NEVIK_GLX)
  add_library(neviklib_offscreen STATIC
    editor-window-posix.cpp
    gl-context-osmesa.cpp
    platform-services-offscreen.cpp)
  target_link_libraries(neviklib_offscreen PUBLIC neviklib PkgConfig::NEVIK_OSMESA)
  foreach(layer neviklib_x11 neviklib_offscreen)
    nevik_plugin_code_defaults(${layer})
    set_target_properties(${layer} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endforeach()
  # The layer of the program being linked (the two libraries and neviklib refer to each other).
  target_link_libraries(neviklib PUBLIC
    $<IF:$<STREQUAL:$<TARGET_PROPERTY:NEVIK_WINDOW_SYSTEM>,X11>,neviklib_x11,neviklib_offscreen>)
endif()
nevik_plugin_code_defaults(neviklib)
target_include_directories(neviklib PUBLIC ${PROJECT_SOURCE_DIR}/source)
# The editor window knows its plug-in only through EditorWindowOwner, which the host adapter
# implements: the UI library links nothing above the shared primitives.
target_link_libraries(neviklib PUBLIC nevik_base)
set_target_properties(neviklib PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
