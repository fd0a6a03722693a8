# The built program from the command line: help, usage errors, the reset,
# the start-up failure message, and the export and import, each case with a
# fresh HOME and XDG_DATA_HOME.
if(TARGET tickwell)
  foreach(case help usage_errors reset_data storage_failure unknown_user)
    add_test(NAME cli.${case}
             COMMAND python3 "${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_test.py" $<TARGET_FILE:tickwell> ${case})
    # A start that gets past storage serves the page on the fixed ports.
    set_tests_properties(cli.${case} PROPERTIES LABELS cli TIMEOUT 120 RESOURCE_LOCK ui_ports)
  endforeach()
  # The export and the import start no server.
  foreach(case import_export exchange_failures)
    add_test(NAME cli.${case}
             COMMAND python3 "${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_test.py" $<TARGET_FILE:tickwell> ${case})
    set_tests_properties(cli.${case} PROPERTIES LABELS cli TIMEOUT 120)
  endforeach()
endif()
