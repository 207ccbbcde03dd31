# platform.cmake: tests of the UI library's platform layer (neviklib).
#
#   neviklib_tests         view tree, input routing, key table, hook rules, command ring, settings
#                          store; natively also frames drawn offscreen (OSMesa) and read back
#   neviklib_window_tests  Windows x86_64 only: real child windows, WGL and the registry under wine64
#                          with an X display (Xvfb)
#
# The views derive from UiView, which is built without type information, so the tests are too.
set(neviklib_test_sources
  ui_view_test.cpp
  ui_event_test.cpp
  editor_window_test.cpp
  settings_store_test.cpp)
if(NOT WIN32)
  list(APPEND neviklib_test_sources gl_frame_test.cpp)
endif()
nevik_add_test(NAME neviklib_tests SOURCES ${neviklib_test_sources} LIBS neviklib LABELS neviklib)
target_compile_options(neviklib_tests PRIVATE -fno-rtti -fno-sanitize=vptr)

if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
  add_executable(neviklib_window_tests window_win32_test.cpp)
  nevik_target_defaults(neviklib_window_tests)
  target_compile_options(neviklib_window_tests PRIVATE -fno-rtti)
  target_include_directories(neviklib_window_tests PRIVATE ${PROJECT_SOURCE_DIR}/source ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(neviklib_window_tests PRIVATE neviklib GTest::gtest GTest::gtest_main)
  add_test(NAME neviklib.windows_under_wine
    COMMAND ${PROJECT_SOURCE_DIR}/tools/run-wine.sh --prefix ${CMAKE_BINARY_DIR}/wineprefix --display
            $<TARGET_FILE:neviklib_window_tests>)
  set_tests_properties(neviklib.windows_under_wine PROPERTIES LABELS neviklib TIMEOUT 300)
endif()
