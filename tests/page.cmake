# The checklist page: its logic under node's test runner, and the page itself
# in headless Chromium against a fake of the program's bridge.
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
