# The Windows and macOS sources, which this build does not compile, must
# still compile: the Windows ones with the MinGW-w64 cross compiler.
add_test(NAME cross.platform_sources
         COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/cross/compile_platform_sources.sh"
                 "${PROJECT_SOURCE_DIR}" "${CMAKE_CXX_COMPILER}")
set_tests_properties(cross.platform_sources PROPERTIES LABELS cross TIMEOUT 300 SKIP_RETURN_CODE 77)
