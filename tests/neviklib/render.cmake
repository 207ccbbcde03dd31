# Tests of the UI library's rendering and text (nevik_ui_render). The text and formatter tests
# run on every platform; the tests that draw need an offscreen OSMesa context (Linux).
set(render_tests text_test.cpp format_test.cpp)
set(render_libs nevik_ui_render)
if(NOT WIN32)
  list(APPEND render_tests texture_test.cpp fontmap_test.cpp draw_list_test.cpp ${PROJECT_SOURCE_DIR}/tests/support/neviklib/render_support.cpp)
endif()
nevik_add_test(NAME neviklib_render_tests SOURCES ${render_tests} LIBS ${render_libs})
# The draw list and font classes are built without type information, so the tests are too.
target_compile_options(neviklib_render_tests PRIVATE -fno-rtti -fno-sanitize=vptr)

# The editor's generated font maps, drawn offscreen (Linux).
if(NOT WIN32 AND TARGET nevik_fontmaps)
  nevik_add_test(NAME neviklib_font_tests SOURCES generated_fonts_test.cpp ${PROJECT_SOURCE_DIR}/tests/support/neviklib/render_support.cpp LIBS nevik_ui_render)
  target_compile_options(neviklib_font_tests PRIVATE -fno-rtti -fno-sanitize=vptr)
  target_compile_definitions(neviklib_font_tests PRIVATE NEVIK_FONTMAP_DIR="${NEVIK_GENERATED_DIR}/fonts")
  add_dependencies(neviklib_font_tests nevik_fontmaps)
endif()
