# Tests of the immediate-mode UI core (nevik_ui_im).
#
#   neviklib_ui_tests  the context and its widgets driven frame by frame with synthetic events
#                      through a real EditorWindow; natively also what they draw, read back from
#                      an offscreen OSMesa frame, the text field's layout with a font map, and a
#                      steady frame that allocates nothing
#
# UiContext derives from UiView, which is built without type information, so the tests are too.
set(ui_im_tests ui_context_test.cpp widgets_test.cpp)
if(NOT WIN32)
  list(APPEND ui_im_tests ui_drawing_test.cpp ui_allocation_count.cpp render_support.cpp)
endif()
nevik_add_test(NAME neviklib_ui_tests SOURCES ${ui_im_tests} LIBS nevik_ui_im LABELS neviklib)
target_compile_options(neviklib_ui_tests PRIVATE -fno-rtti -fno-sanitize=vptr)
