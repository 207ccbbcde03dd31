# platform.cmake: tests of the UI library's platform layer (neviklib).
#
#   neviklib_tests         view tree, input routing, key table, hook rules, command ring, settings
#                          store; natively also frames drawn offscreen (OSMesa) and read back
#   neviklib_window_tests  Windows x86_64 only: real child windows, WGL and the registry under wine64
#                          with an X display (Xvfb)
#   neviklib.x11edit.*     Linux: the plug-in's editor through `nevikhost edit` under Xvfb, embedded
#                          in an X11 window as Linux hosts embed it: drawing, the host resizing
#                          its window, reopening, two editors, page icons clicked through XTest,
#                          typed and pasted program names, a host that opens the editor in a
#                          placeholder-sized window, a host that never sends effEditIdle
#   neviklib.edit.*        Windows x86_64 only: the plug-in's editor through `nevikhost edit` under
#                          wine64 and Xvfb: window class, renderer, size, frames in the screenshot
#                          (page backdrops, a lit page icon), a click that switches the page, keys
#                          that rename the program as the host reads it, a fader drag that
#                          changes the program chunk the host saves, reopening, two editors
#                          sharing one class (ui-im.cmake adds one with the gallery plug-in: a
#                          drag, a wheel notch, a part kept from a held press)
#   neviklib.screen.*      Windows x86_64 only: the X screen dumped (xwd) while an editor is open
#                          under wine64 and Xvfb, the placeholder editor's in a stand-in host frame
#                          and the plug-in's in `nevikhost edit`: what a user sees, not a buffer
#                          read back by the program
#
# The views derive from UiView, which is built without type information, so the tests are too.
set(neviklib_test_sources
  ui_view_test.cpp
  ui_event_test.cpp
  editor_window_test.cpp
  settings_store_test.cpp
  platform_services_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/neviklib/placeholder-view.cpp)
if(NOT WIN32)
  list(APPEND neviklib_test_sources gl_frame_test.cpp)
endif()
nevik_add_test(NAME neviklib_tests SOURCES ${neviklib_test_sources} LIBS neviklib LABELS neviklib)
target_compile_options(neviklib_tests PRIVATE -fno-rtti -fno-sanitize=vptr)

if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
  add_executable(neviklib_window_tests window_win32_test.cpp ${PROJECT_SOURCE_DIR}/tests/support/neviklib/placeholder-view.cpp)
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

  # The placeholder editor in a stand-in host frame, for the screen test below.
  add_executable(editor_on_screen editor_on_screen.cpp ${PROJECT_SOURCE_DIR}/tests/support/neviklib/placeholder-view.cpp)
  nevik_target_defaults(editor_on_screen)
  target_compile_options(editor_on_screen PRIVATE -fno-rtti)
  target_include_directories(editor_on_screen PRIVATE ${PROJECT_SOURCE_DIR}/source ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(editor_on_screen PRIVATE neviklib)
  set(screen_wine "${PROJECT_SOURCE_DIR}/tools/run-wine.sh|--prefix|${CMAKE_BINARY_DIR}/wineprefix-display|--display")
  # nevik_screen_test(NAME CHECK screen_check.py-options... PROGRAM program-and-arguments... EXPECT
  # whole-lines... [NEAR "key: n n n"...]): the X screen dumped while PROGRAM's editor is open
  # (tests/neviklib/wine-screen.sh), its editor's rectangle checked; the picture goes to
  # screen-NAME.png in this folder.
  function(nevik_screen_test name)
    cmake_parse_arguments(S "" "" "CHECK;PROGRAM;EXPECT;NEAR" ${ARGN})
    list(JOIN S_CHECK "|" check)
    list(JOIN S_PROGRAM "|" program)
    list(JOIN S_EXPECT "|" lines)
    list(JOIN S_NEAR "|" near)
    add_test(NAME neviklib.screen.${name}
      COMMAND ${CMAKE_COMMAND}
              "-DCOMMAND=bash|${CMAKE_CURRENT_SOURCE_DIR}/wine-screen.sh|${CMAKE_CURRENT_BINARY_DIR}/screen-${name}.png|${check}|--|${screen_wine}|${program}"
              "-DEXPECT=${lines}" "-DEXPECT_NEAR=${near}" -P ${PROJECT_SOURCE_DIR}/tests/tools/run_and_expect.cmake)
    set_tests_properties(neviklib.screen.${name} PROPERTIES LABELS neviklib TIMEOUT 300 RESOURCE_LOCK xvfb)
  endfunction()
  # The placeholder's background and its rectangle (window columns 40..200, rows 210..290) on the
  # X screen, where Wine showed black while the context drew into the child window.
  nevik_screen_test(placeholder_editor
    CHECK --min-colours 2 --probe 100,250 --probe 400,100
    PROGRAM $<TARGET_FILE:editor_on_screen> 2
    EXPECT "open: 1" "area-colours-at-least-2: 1" "close: 1"
    NEAR "pixel.100,250: 255 128 0" "pixel.400,100: 26 51 102")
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
  # The plug-in's editor on the X screen (tests/neviklib/wine-screen.sh): the Summary page with
  # its text and header (many colours), its backdrop probed as above.
  nevik_screen_test(plugin_editor
    CHECK --min-colours 64 --probe 638,230 --probe 638,10
    PROGRAM $<TARGET_FILE:nevikhost> --seconds 2 edit $<TARGET_FILE:NevikVerb> ${CMAKE_CURRENT_BINARY_DIR}/screen-plugin-editor-shot.png
    EXPECT "open.0: 1" "area-colours-at-least-64: 1" "close.0: 1"
    NEAR "pixel.638,230: 32 32 32" "pixel.638,10: 16 16 16")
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
  # Control+C in the name field (after a click into it) puts the field's text on the clipboard,
  # where the host reads it.
  nevik_edit_test(name_field_copies_to_the_clipboard
    ARGS --seconds 1.5 --click 460,25 --key ctrl+c
         edit $<TARGET_FILE:NevikVerb> ${CMAKE_CURRENT_BINARY_DIR}/edit-copy.png
    EXPECT "open.0: 1" "clipboard: Ruzure ru vez Irevorizu" "close.0: 1")
  # The library page (its icon at 610,70) has IMPORT and EXPORT in its top row at page units
  # (16, 11) and (19, 11): x 320 and 380, row 20. Each opens the system's file dialog on the
  # library worker's thread; the test waits for it, brings it to the front and types a full path
  # into its file name field (the name it offers is selected, so typing replaces it), then Return.
  # The exported file is read by nevikhost's own reader: its chunk is the editor's program. A
  # drag on the header's dry value (centre 550,270) changes the program, and IMPORT brings the
  # exported one back.
  string(REPLACE "/" "\\" library_export "Z:${CMAKE_CURRENT_BINARY_DIR}/edit-library-export.fxp")
  # A file left by an earlier run would make the dialog ask whether to replace it.
  add_test(NAME neviklib.edit.library_export_cleared
    COMMAND ${CMAKE_COMMAND} -E rm -f ${CMAKE_CURRENT_BINARY_DIR}/edit-library-export.fxp)
  set_tests_properties(neviklib.edit.library_export_cleared PROPERTIES FIXTURES_SETUP library_export)
  nevik_edit_test(library_exports_and_imports_through_the_file_dialog
    ARGS --seconds 1 --click 610,70 --click 380,20 --dialog-keys "${library_export}" --key Return
         --program-check "${library_export}" --drag 550,270,550,250 --program-check "${library_export}"
         --click 320,20 --dialog-keys "${library_export}" --key Return --program-check "${library_export}"
         edit $<TARGET_FILE:NevikVerb> ${CMAKE_CURRENT_BINARY_DIR}/edit-library-export.png
    EXPECT "dialog.0: 1" "program-file.0: Ruzure ru vez Irevorizu matches 1"
           "program-file.1: Ruzure ru vez Irevorizu matches 0" "dialog.1: 1"
           "program-file.2: Ruzure ru vez Irevorizu matches 1" "close.0: 1" "dialogs-after-close.0: 0")
  set_tests_properties(neviklib.edit.library_exports_and_imports_through_the_file_dialog
    PROPERTIES FIXTURES_REQUIRED library_export)
  # Closing the editor while its export dialog is open closes the dialog (the worker's thread
  # returns from it), with or without the overwrite question on top of it. Once the instance is
  # deleted no thread that started in the plug-in is left: the library's worker (started in
  # NevikVerb.dll) serves every editor until the last instance goes. The thread wine keeps after
  # the dialog starts in rpcrt4.dll: the RPC service thread of the dialog's shell objects, wine's
  # own for the life of the process (nevikhost names each thread's module).
  nevik_edit_test(library_dialog_closes_with_the_editor
    ARGS --seconds 1 --click 610,70 --click 380,20 --dialog-keys "x"
         edit $<TARGET_FILE:NevikVerb> ${CMAKE_CURRENT_BINARY_DIR}/edit-library-close.png
    EXPECT "dialog.0: 1" "close.0: 1" "dialogs-after-close.0: 0" "threads-added-while-closed-in-plugin: 1"
           "threads-left-after-unload-in-plugin: 0")
  # The same with the question whether to replace a file that exists (a message box of the
  # dialog's thread, over the disabled dialog): the question is answered No and the dialog closed.
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/edit-library-existing.fxp "a file that is there")
  string(REPLACE "/" "\\" library_existing "Z:${CMAKE_CURRENT_BINARY_DIR}/edit-library-existing.fxp")
  nevik_edit_test(library_overwrite_question_closes_with_the_editor
    ARGS --seconds 1 --click 610,70 --click 380,20 --dialog-keys "${library_existing}" --key Return
         edit $<TARGET_FILE:NevikVerb> ${CMAKE_CURRENT_BINARY_DIR}/edit-library-question.png
    EXPECT "dialog.0: 1" "close.0: 1" "dialogs-after-close.0: 0")
  # A drag on a fader changes what the host saves: the Editor page's icon (610, 30), the ALGO tab's
  # "Delays" button (page units 9, 11: 180, 20), then line 1's length fader (page units 9.5, 7:
  # 190, 100) dragged 40 pixels to the right; the program chunk's hash differs from the one read
  # before the input.
  nevik_edit_test(fader_drag_changes_the_chunk
    ARGS --seconds 1.5 --click 610,30 --click 180,20 --drag 190,100,230,100
         edit $<TARGET_FILE:NevikVerb> ${CMAKE_CURRENT_BINARY_DIR}/edit-fader.png
    EXPECT "open.0: 1" "chunk-changed.0: 1" "close.0: 1")
endif()

if(NOT WIN32 AND TARGET NevikVerb AND TARGET nevikhost)
  find_program(NEVIK_XVFB_RUN xvfb-run REQUIRED)
  set(x11_checker ${PROJECT_SOURCE_DIR}/tests/tools/run_and_expect.cmake)
  set(x11_plugin $<TARGET_FILE:NevikVerb>)
  # nevik_x11_edit_test(NAME ARGS nevikhost-arguments... EXPECT whole-lines... [SERVER Xvfb-arguments]
  # [ENV VAR=value...]): the editor settings come from an empty folder of the build's (no display
  # scale saved by a user), the X server is 1280 x 1024 at 24 bits unless SERVER says otherwise.
  function(nevik_x11_edit_test name)
    cmake_parse_arguments(E "" "SERVER" "ARGS;EXPECT;ENV" ${ARGN})
    if(NOT E_SERVER)
      set(E_SERVER "-screen 0 1280x1024x24")
    endif()
    list(JOIN E_ARGS "|" args)
    list(JOIN E_EXPECT "|" lines)
    add_test(NAME neviklib.x11edit.${name}
      COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${NEVIK_XVFB_RUN}|-a|-s|${E_SERVER}|$<TARGET_FILE:nevikhost>|${args}"
              "-DEXPECT=${lines}" -P ${x11_checker})
    # Mesa's software renderer keeps state that is lost when the plug-in's libGL is unloaded with
    # it; LeakSanitizer reports those blocks without a module name, so no suppression can name
    # them. The plug-in's own code is leak-checked by the tests that draw offscreen.
    set_tests_properties(neviklib.x11edit.${name} PROPERTIES LABELS neviklib TIMEOUT 120 RESOURCE_LOCK xvfb
                         ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/x11edit-settings;${E_ENV}")
  endfunction()
  # Page icons: x = W - 1.5u, y from the top = 16u - (4u + y u), u = 20 (Editor 10.5, Library 8.5);
  # the frame's own colour (16 32 48) shows wherever the editor has not drawn. The Summary page's
  # backdrop is the gradient of the Windows tests above: row 200 of it is (30 30 30).
  nevik_x11_edit_test(opens_draws_and_closes
    ARGS --probe 300,200 --probe 610,70 edit ${x11_plugin} ${CMAKE_CURRENT_BINARY_DIR}/x11-edit-first.png
    EXPECT "editor-rect.0: 1 0 0 320 640" "open.0: 1" "child-window.0: 1"
           "screenshot: ${CMAKE_CURRENT_BINARY_DIR}/x11-edit-first.png 640x320" "pixel.300,200: 30 30 30"
           "close.0: 1" "child-after-close.0: 0")
  # A click on the Library icon shows the library page's backdrop.
  nevik_x11_edit_test(click_switches_page
    ARGS --click 610,70 --probe 300,200 edit ${x11_plugin} ${CMAKE_CURRENT_BINARY_DIR}/x11-edit-library.png
    EXPECT "open.0: 1" "pixel.300,200: 58 58 58" "close.0: 1")
  # Two editors at once; the first is closed and opened again, then still takes a click.
  nevik_x11_edit_test(two_editors_and_reopen
    ARGS --instances 2 --reopen --click 610,70 --probe 300,200
         edit ${x11_plugin} ${CMAKE_CURRENT_BINARY_DIR}/x11-edit-two.png
    EXPECT "open.0: 1" "open.1: 1" "child-after-close: 0" "reopen: 1" "pixel.300,200: 58 58 58"
           "close.0: 1" "child-after-close.0: 0" "close.1: 1" "child-after-close.1: 0")
  # The host makes its window larger: the editor scales to fit it (720 x 360 is scale 1.125), draws
  # the new size and tells the host. (700, 340), outside the first size, shows the header strip's
  # grey metal (as the metal picture falls at that scale), not the frame.
  nevik_x11_edit_test(follows_the_host_window_size
    ARGS --resize 720,360 --probe 700,340 edit ${x11_plugin} ${CMAKE_CURRENT_BINARY_DIR}/x11-edit-resized.png
    EXPECT "screenshot: ${CMAKE_CURRENT_BINARY_DIR}/x11-edit-resized.png 720x360" "pixel.700,340: 148 150 155"
           "size-window.0: 720 360" "close.0: 1")
  # A host window of another shape (800 x 360): the editor scales to its height, keeps its own
  # shape (720 x 360) at the top left and asks the host for that size, which the host gives; the
  # page fills the window from its top row (row 2 is the page's backdrop, not the frame's colour
  # 16 32 48), the header strip its bottom.
  nevik_x11_edit_test(keeps_its_shape_in_a_wider_host_window
    ARGS --resize 800,360 --probe 300,2 --probe 700,340
         edit ${x11_plugin} ${CMAKE_CURRENT_BINARY_DIR}/x11-edit-wider.png
    EXPECT "screenshot: ${CMAKE_CURRENT_BINARY_DIR}/x11-edit-wider.png 720x360" "pixel.300,2: 15 15 15"
           "pixel.700,340: 148 150 155" "size-window.0: 720 360" "close.0: 1")
  # Without a saved display scale the editor takes the screen's: a 120-dpi screen gives "large".
  nevik_x11_edit_test(display_scale_follows_the_screen
    SERVER "-screen 0 1280x1024x24 -dpi 120"
    ARGS edit ${x11_plugin} ${CMAKE_CURRENT_BINARY_DIR}/x11-edit-dpi.png
    EXPECT "editor-rect.0: 1 0 0 384 768" "open.0: 1"
           "screenshot: ${CMAKE_CURRENT_BINARY_DIR}/x11-edit-dpi.png 768x384" "close.0: 1")
  # A toolkit host (Audacity) opens the editor in a widget of a placeholder size, moves it into
  # place, then sizes it after effEditGetRect: the moves at the placeholder size are no resize, so
  # the editor keeps its own size and the host's window takes it.
  nevik_x11_edit_test(keeps_its_size_in_a_placeholder
    ARGS --placeholder 20,20 --probe 300,200 edit ${x11_plugin} ${CMAKE_CURRENT_BINARY_DIR}/x11-edit-placeholder.png
    EXPECT "open.0: 1" "editor-rect-after-open.0: 1 0 0 320 640"
           "screenshot: ${CMAKE_CURRENT_BINARY_DIR}/x11-edit-placeholder.png 640x320" "pixel.300,200: 30 30 30"
           "close.0: 1")
  # A host that never sends effEditIdle: the editor's window stays undrawn (the frame's colour
  # shows through), and opening and closing still return.
  nevik_x11_edit_test(without_idle_stays_blank
    ARGS --idle 0 --probe 300,200 edit ${x11_plugin} ${CMAKE_CURRENT_BINARY_DIR}/x11-edit-no-idle.png
    EXPECT "open.0: 1" "pixel.300,200: 16 32 48" "close.0: 1" "child-after-close.0: 0")
  # The Summary page's name field (page-area units: centre 13.75, 10.75; half size 10.25, 0.75):
  # a click at its right end, the old name erased, a new one typed; the host reads it back.
  nevik_x11_edit_test(typed_name_reaches_the_host
    ARGS --click 470,25 --chord BackSpace*30 --keys "Hall B"
         edit ${x11_plugin} ${CMAKE_CURRENT_BINARY_DIR}/x11-edit-typed.png
    EXPECT "program-name.0: Hall B" "host-keys.0: 0")
  # Keys the editor does not use reach the host from the X server itself, as the keyboard gives
  # them: after a click on the Summary page's backdrop (no text field edited) Escape and F5 go to
  # the host's window, which counts them (a toolkit host such as Audacity drops keys another
  # client sends it, so Escape closes its effect dialog only this way). After the name field was
  # edited and left with a click on the backdrop, the host has the keyboard back.
  nevik_x11_edit_test(unused_keys_reach_the_host
    ARGS --click 300,200 --chord Escape --chord F5
         edit ${x11_plugin} ${CMAKE_CURRENT_BINARY_DIR}/x11-edit-host-keys.png
    EXPECT "host-keys.0: 2" "host-keys-sent.0: 0")
  nevik_x11_edit_test(keys_return_to_the_host_after_a_field
    ARGS --click 470,25 --keys x --click 300,200 --chord Escape
         edit ${x11_plugin} ${CMAKE_CURRENT_BINARY_DIR}/x11-edit-field-left.png
    EXPECT "host-keys.0: 1" "program-name.0: Ruzure ru vez Irevorizux")
  # Ctrl+V in the field pastes the host's CLIPBOARD text.
  nevik_x11_edit_test(clipboard_text_pastes
    ARGS --clipboard "Echo Room" --click 470,25 --chord BackSpace*30 --chord ctrl+v
         edit ${x11_plugin} ${CMAKE_CURRENT_BINARY_DIR}/x11-edit-pasted.png
    EXPECT "program-name.0: Echo Room")
  # Ctrl+C in the field makes the editor the CLIPBOARD owner with the field's text, which the host
  # reads as UTF8_STRING and as STRING, among the targets offered. The field takes the keyboard
  # from a click whose press and release reach the editor together, as xdotool's click and a
  # touchpad's tap give them.
  nevik_x11_edit_test(clipboard_copy_reaches_the_host
    ARGS --quick-click 470,25 --chord ctrl+c --read-clipboard UTF8_STRING --read-clipboard STRING
         --read-clipboard TARGETS edit ${x11_plugin} ${CMAKE_CURRENT_BINARY_DIR}/x11-edit-copied.png
    EXPECT "clipboard-read.0: Ruzure ru vez Irevorizu" "clipboard-read.1: Ruzure ru vez Irevorizu"
           "clipboard-read.2: TARGETS TIMESTAMP UTF8_STRING STRING" "program-name.0: Ruzure ru vez Irevorizu")
  # The round trip: the host's text pasted (with a character beyond ASCII), edited, copied back;
  # the host reads what the field holds in both encodings.
  nevik_x11_edit_test(clipboard_round_trip
    ARGS --clipboard "Écho Room" --quick-click 470,25 --chord BackSpace*30 --chord ctrl+v --keys " 2"
         --chord ctrl+c --read-clipboard UTF8_STRING --read-clipboard STRING
         edit ${x11_plugin} ${CMAKE_CURRENT_BINARY_DIR}/x11-edit-round-trip.png
    EXPECT "clipboard-read.0: Écho Room 2" "clipboard-read.1: Écho Room 2")
  # Closing the editor while its export dialog is open: the dialog program (a stand-in that never
  # answers, first on PATH) is ended with the editor, and once the instance is deleted no thread of
  # the plug-in's is left (the library's worker serves every editor until the last instance goes).
  nevik_x11_edit_test(dialog_closes_with_the_editor_and_leaves_no_thread
    ARGS --click 610,70 --click 380,20 edit ${x11_plugin} ${CMAKE_CURRENT_BINARY_DIR}/x11-edit-dialog.png
    ENV "PATH=${CMAKE_CURRENT_SOURCE_DIR}/dialog-stub:$ENV{PATH}" "XDG_CURRENT_DESKTOP=none"
    EXPECT "dialog-programs-before-close: 1" "close.0: 1" "dialog-programs-after-close.0: 0"
           "threads-left-after-unload: 0")
endif()
