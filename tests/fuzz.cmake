# A short bounded fuzz run of the record reader, sanitisers and writers. The
# test builds the fuzzer in a clang build of its own (TICKWELL_BUILD_FUZZERS),
# so a build with another compiler builds nothing extra; without clang the
# test is skipped. For a longer run:
#   bash tests/fuzz/run.sh . build/fuzz-long 3600
add_test(NAME fuzz.records
         COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/run.sh" "${PROJECT_SOURCE_DIR}"
                 "${CMAKE_BINARY_DIR}/fuzz" 20)
set_tests_properties(fuzz.records PROPERTIES LABELS fuzz TIMEOUT 900 SKIP_RETURN_CODE 77)
