# platform.cmake: neviklib, the UI library's platform layer (view tree, editor window, OpenGL context, input,
# settings store, OS services).
#   Windows : Win32 child window, WGL, registry, COMDLG32
#   Linux   : no window system layer; an offscreen OSMesa context (tests draw frames with it), the
#             settings file under the XDG config folder, threads and clock from the C++ library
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
  find_package(Threads REQUIRED)
  target_sources(neviklib PRIVATE
    editor-window-posix.cpp
    gl-context-osmesa.cpp
    platform-services-posix.cpp
    settings-store-posix.cpp)
  target_link_libraries(neviklib PUBLIC PkgConfig::NEVIK_OSMESA Threads::Threads ${CMAKE_DL_LIBS})
endif()
nevik_plugin_code_defaults(neviklib)
target_include_directories(neviklib PUBLIC ${PROJECT_SOURCE_DIR}/source)
# The editor window knows its plug-in only through EditorWindowOwner, which the host adapter
# implements: the UI library links nothing above the shared primitives.
target_link_libraries(neviklib PUBLIC nevik_base)
set_target_properties(neviklib PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
