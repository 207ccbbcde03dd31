# nevik_ui_im: the immediate-mode UI core (module ui-im-main): UiContext with its groups, ids and
# the hot/active protocol, the widget palette, and the widgets.
# Included from source/neviklib/CMakeLists.txt. It builds on the platform part (neviklib: UiView,
# the root's capture and keyboard flag, modifier polling, the clipboard) and on the rendering part
# (nevik_ui_render: the draw list, fonts and formatters).
add_library(nevik_ui_im STATIC
  ui-im-main.cpp
  ui-text-field.cpp
  ui-widgets.cpp)
nevik_plugin_code_defaults(nevik_ui_im)
target_include_directories(nevik_ui_im PUBLIC ${PROJECT_SOURCE_DIR}/source)
target_link_libraries(nevik_ui_im PUBLIC neviklib nevik_ui_render)
set_target_properties(nevik_ui_im PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
