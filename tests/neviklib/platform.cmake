# platform.cmake: tests of the UI library's platform layer (neviklib).
#
#   neviklib_tests         view tree, input routing, key table, hook rules, command ring, settings
#                          store; natively also frames drawn offscreen (OSMesa) and read back
#   neviklib_window_tests  Windows x86_64 only: real child windows, WGL and the registry under wine64
#                          with an X display (Xvfb)
#   neviklib.edit.*        Windows x86_64 only: the plug-in's editor through `nevikhost edit` under
#                          wine64 and Xvfb: window class, renderer, size, frames in the screenshot
#                          (page backdrops, a lit page icon), a click that switches the page, keys
#                          that rename the program as the host reads it, reopening, two editors
#                          sharing one class (ui-im.cmake adds one with the gallery plug-in: a
#                          drag, a wheel notch, a part kept from a held press)
#
# The views derive from UiView, which is built without type information, so the tests are too.
set(neviklib_test_sources
  ui_view_test.cpp
  ui_event_test.cpp
  editor_window_test.cpp
  settings_store_test.cpp
  platform_services_test.cpp
  placeholder-view.cpp)
if(NOT WIN32)
  list(APPEND neviklib_test_sources gl_frame_test.cpp)
endif()
nevik_add_test(NAME neviklib_tests SOURCES ${neviklib_test_sources} LIBS neviklib LABELS neviklib)
target_compile_options(neviklib_tests PRIVATE -fno-rtti -fno-sanitize=vptr)

if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
  add_executable(neviklib_window_tests window_win32_test.cpp placeholder-view.cpp)
  nevik_target_defaults(neviklib_window_tests)
  target_compile_options(neviklib_window_tests PRIVATE -fno-rtti)
  target_include_directories(neviklib_window_tests PRIVATE ${PROJECT_SOURCE_DIR}/source ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(neviklib_window_tests PRIVATE neviklib GTest::gtest GTest::gtest_main)
  # A wine prefix of their own for the tests with a display: wine's desktop process belongs to the
  # prefix's server, and one started by a test without a display cannot show windows.
  add_test(NAME neviklib.windows_under_wine
    COMMAND ${PROJECT_SOURCE_DIR}/tools/run-wine.sh --prefix ${CMAKE_BINARY_DIR}/wineprefix-display --display
            $<TARGET_FILE:neviklib_window_tests>)
  # One X server at a time: parallel xvfb-run calls can race for the same display number.
  set_tests_properties(neviklib.windows_under_wine PROPERTIES LABELS neviklib TIMEOUT 300 RESOURCE_LOCK xvfb)
endif()

if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR AND TARGET NevikVerb AND TARGET nevikhost)
  set(edit_host "${PROJECT_SOURCE_DIR}/tools/run-wine.sh|--prefix|${CMAKE_BINARY_DIR}/wineprefix-display|--display|$<TARGET_FILE:nevikhost>")
  set(edit_checker ${PROJECT_SOURCE_DIR}/tests/tools/run_and_expect.cmake)
  # nevik_edit_test(NAME ARGS nevikhost-arguments... EXPECT whole-lines... [NEAR "key: n n n"...]):
  # NEAR lines match within 2 per number (pixel colours).
  function(nevik_edit_test name)
    cmake_parse_arguments(E "" "" "ARGS;EXPECT;NEAR" ${ARGN})
    list(JOIN E_ARGS "|" args)
    list(JOIN E_EXPECT "|" lines)
    list(JOIN E_NEAR "|" near)
    add_test(NAME neviklib.edit.${name}
      COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${edit_host}|${args}" "-DEXPECT=${lines}" "-DEXPECT_NEAR=${near}"
              -P ${edit_checker})
    set_tests_properties(neviklib.edit.${name} PROPERTIES LABELS neviklib TIMEOUT 300 RESOURCE_LOCK xvfb)
  endfunction()
  # The editor at its default size (display scale 1: u = 20 pixels, 640 x 320), screenshot rows
  # counted down from the top: the page area is rows 0..239, the header strip rows 240..319, the
  # page icons are 20-pixel buttons centred at x 610 and rows 30 (Editor), 70 (Library), 110
  # (Calculator), 150 (Information), 190 (Settings). Column 638, right of the icons, shows only the
  # open page's backdrop, a gradient from its bottom colour (row 239) to its top colour (row 0),
  # linear levels gamma-encoded as the palette's: probed near both ends, at rows 230 and 10.
  #   page          bottom                 top          row 230       row 10
  #   Summary       grey 0.011             grey 0.002   32 32 32      16 16 16
  #   Information   (0.026, 0.026, 0.011)  grey 0.002   47 47 32      17 17 16
  # A lit icon's button is the palette's selected background, (0.08, 0.02, 0.88) encoded
  # (81 43 241) at alpha 0.5, over the backdrop: at (601, 141), inside the Information icon's
  # button and off its sign, (58 39 133) over the Information page's (35 35 26).
  nevik_edit_test(opens_draws_and_closes
    ARGS --seconds 1 --probe 638,230 --probe 638,10
         edit $<TARGET_FILE:NevikVerb> ${CMAKE_CURRENT_BINARY_DIR}/edit-first.png
    EXPECT "editor-rect.0: 1 0 0 320 640" "open.0: 1" "child-class-prefix: Neviklib" "renderer-named: 1"
           "screenshot: ${CMAKE_CURRENT_BINARY_DIR}/edit-first.png 640x320"
           "close.0: 1" "child-after-close.0: 0" "class-registered-after-close.0: 0"
    NEAR "pixel.638,230: 32 32 32" "pixel.638,10: 16 16 16")
  # Two editors at once share the window class; the first is closed and opened again; a click on
  # the Information icon reaches the reopened editor (the icon lights, the page's backdrop
  # replaces the Summary's); the class goes with the last editor.
  nevik_edit_test(two_editors_reopen_and_input
    ARGS --seconds 1.5 --instances 2 --reopen --click 610,150 --probe 638,230 --probe 638,10 --probe 601,141
         edit $<TARGET_FILE:NevikVerb> ${CMAKE_CURRENT_BINARY_DIR}/edit-input.png
    EXPECT "open.0: 1" "open.1: 1" "same-class: 1" "child-after-close: 0" "reopen: 1" "renderer-named: 1"
           "close.0: 1" "child-after-close.0: 0" "class-registered-after-close.0: 1"
           "close.1: 1" "child-after-close.1: 0" "class-registered-after-close.1: 0"
    NEAR "pixel.638,230: 47 47 32" "pixel.638,10: 17 17 16" "pixel.601,141: 58 39 133")
  # Keys typed into the Summary page's name field (a text field at page units {13.75, 10.75,
  # 10.25, 0.75}: x 70..480, rows 10..39) rename the program, and the host reads the new name: a
  # click right of the text puts the caret at its end, and "!" (typed with Shift) makes the first
  # program's name "Ruzure ru vez Irevorizu" 24 characters long, all that a host is given.
  nevik_edit_test(name_field_renames_the_program
    ARGS --seconds 1.5 --click 460,25 --keys "!"
         edit $<TARGET_FILE:NevikVerb> ${CMAKE_CURRENT_BINARY_DIR}/edit-rename.png
    EXPECT "open.0: 1" "program-name.0: Ruzure ru vez Irevorizu!" "close.0: 1")
endif()
