# The checklist page: its logic under node's test runner, the page itself in
# headless Chromium against a fake of the program's bridge, and the page in
# WebKitGTK (the window's engine) with real key presses under Xvfb.
find_program(NODE_EXECUTABLE node)
if(NODE_EXECUTABLE)
  add_test(NAME page_logic
           COMMAND ${NODE_EXECUTABLE} --test ui/tests/logic/
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  add_test(NAME page_browser
           COMMAND ${NODE_EXECUTABLE} --test ui/tests/page/
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(page_logic page_browser PROPERTIES LABELS page)
  set_tests_properties(page_browser PROPERTIES TIMEOUT 300)
else()
  message(WARNING "node was not found: the page tests are not registered (scripts/setup installs it)")
endif()

find_program(XVFB_RUN_EXECUTABLE xvfb-run)
if(XVFB_RUN_EXECUTABLE)
  # Debian's own python3, which has the GObject bindings (python3-gi).
  add_test(NAME page_webkit
           COMMAND ${XVFB_RUN_EXECUTABLE} -a -s "-screen 0 1280x800x24"
                   /usr/bin/python3 ui/tests/webkit/page_in_webkit.py
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(page_webkit PROPERTIES LABELS window TIMEOUT 240)
else()
  message(WARNING "xvfb-run was not found: the page test in WebKitGTK is not registered (scripts/setup installs it)")
endif()
