# The checklist page: its logic under node's test runner, the page itself in
# headless Chromium against a fake of the program's bridge, and the page in
# WebKitGTK (the window's engine) with real key presses under Xvfb.
find_program(NODE_EXECUTABLE node)
if(NODE_EXECUTABLE)
  add_test(NAME page_logic
           COMMAND ${NODE_EXECUTABLE} --test ui/tests/logic/
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(page_logic PROPERTIES LABELS page)
  # One test per file of page tests, so that they run side by side and each
  # has the whole timeout to itself.
  file(GLOB page_test_files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/ui/tests/page/*.test.mjs")
  foreach(file IN LISTS page_test_files)
    get_filename_component(page_test "${file}" NAME_WE)
    add_test(NAME page_browser.${page_test}
             COMMAND ${NODE_EXECUTABLE} --test "${file}"
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(page_browser.${page_test} PROPERTIES LABELS page TIMEOUT 300)
  endforeach()
else()
  message(WARNING "node was not found: the page tests are not registered (scripts/setup installs it)")
endif()

# The page in WebKitGTK runs under python3 with the GObject bindings (Debian's
# python3-gi), on a private Xvfb display like the window tests. The first
# python3 on the path may be another one, without the bindings.
function(tickwell_python_has_gi result candidate)
  execute_process(COMMAND "${candidate}" -c "import gi; gi.require_version('WebKit2', '4.1')"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()
find_program(TICKWELL_GI_PYTHON NAMES python3 VALIDATOR tickwell_python_has_gi)
find_program(XVFB_EXECUTABLE Xvfb)
if(TICKWELL_GI_PYTHON AND XVFB_EXECUTABLE)
  add_test(NAME page_webkit
           COMMAND python3 "${CMAKE_CURRENT_SOURCE_DIR}/window/on_display.py"
                   "${TICKWELL_GI_PYTHON}" ui/tests/webkit/page_in_webkit.py
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(page_webkit PROPERTIES LABELS window TIMEOUT 240)
else()
  message(WARNING "no python3 with the WebKit2 GObject bindings or no Xvfb: the page test in "
                  "WebKitGTK is not registered (scripts/setup installs python3-gi and xvfb)")
endif()
