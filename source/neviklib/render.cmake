# nevik_ui_render: the rendering and text part of the UI library: textures and PNG decoding, the
# font map, text with HTML entities, the value formatters and the batching draw list.
# Included from source/neviklib/CMakeLists.txt; the platform part (neviklib) is separate, so
# either builds and tests without the other.
add_library(nevik_ui_render STATIC
  gl-texture.cpp
  ui-draw-list.cpp
  ui-entities.cpp
  ui-fontmap.cpp
  ui-format.cpp
  ui-text.cpp)
nevik_plugin_code_defaults(nevik_ui_render)
target_include_directories(nevik_ui_render PUBLIC ${PROJECT_SOURCE_DIR}/source)
target_link_libraries(nevik_ui_render PUBLIC nevik_vfs nevik_base nevik::png)
if(WIN32)
  target_link_libraries(nevik_ui_render PUBLIC opengl32)
else()
  # The OpenGL entry points on Linux: libGL in a program with the X11 window system
  # (NEVIK_WINDOW_SYSTEM X11, see platform.cmake), OSMesa in every other (offscreen rendering).
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(NEVIK_RENDER_GL REQUIRED IMPORTED_TARGET osmesa)
  pkg_check_modules(NEVIK_RENDER_GLX REQUIRED IMPORTED_TARGET gl)
  target_link_libraries(nevik_ui_render PUBLIC
    $<IF:$<STREQUAL:$<TARGET_PROPERTY:NEVIK_WINDOW_SYSTEM>,X11>,PkgConfig::NEVIK_RENDER_GLX,PkgConfig::NEVIK_RENDER_GL>)
endif()
