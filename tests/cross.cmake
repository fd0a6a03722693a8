# The Windows and macOS files the modules list, which this build does not
# compile, must still compile: the Windows ones with the MinGW-w64 cross
# compiler. The test also fails on a platform file that no list names.
get_property(windows_sources GLOBAL PROPERTY TICKWELL_WINDOWS_SOURCES)
get_property(macos_sources GLOBAL PROPERTY TICKWELL_MACOS_SOURCES)
add_test(NAME cross.platform_sources
         COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/cross/compile_platform_sources.sh"
                 "${PROJECT_SOURCE_DIR}" "${CMAKE_CXX_COMPILER}"
                 --windows ${windows_sources} --macos ${macos_sources})
set_tests_properties(cross.platform_sources PROPERTIES LABELS cross TIMEOUT 300 SKIP_RETURN_CODE 77)
