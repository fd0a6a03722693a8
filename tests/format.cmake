# Every C and C++ source is as clang-format writes it (see format/check.sh).
find_program(CLANG_FORMAT_EXECUTABLE NAMES clang-format clang-format-14)
if(CLANG_FORMAT_EXECUTABLE)
  add_test(NAME format
           COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/format/check.sh" "${CLANG_FORMAT_EXECUTABLE}"
                   "${PROJECT_SOURCE_DIR}")
  set_tests_properties(format PROPERTIES LABELS format TIMEOUT 120)
else()
  message(WARNING "clang-format was not found: the format check is not registered "
                  "(scripts/setup installs it)")
endif()

# Texts and paths are converted only through the UTF-8 helpers (see the script).
add_test(NAME format.path_conversions
         COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/format/path_conversions.sh" "${PROJECT_SOURCE_DIR}")
set_tests_properties(format.path_conversions PROPERTIES LABELS format TIMEOUT 60)
