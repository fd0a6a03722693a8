# `cmake --install` into a fresh prefix: the program, its page and icon, the
# desktop entry and the .tkwl file type.
if(TARGET tickwell)
  add_test(NAME install.layout
           COMMAND python3 "${CMAKE_CURRENT_SOURCE_DIR}/install/install_test.py" "${CMAKE_COMMAND}"
                   "${CMAKE_BINARY_DIR}")
  set_tests_properties(install.layout PROPERTIES LABELS install TIMEOUT 300)
endif()
