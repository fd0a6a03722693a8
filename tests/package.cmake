# The Debian package made from this build (cpack), checked as a distribution
# would and started from its unpacked tree under Xvfb as a packaged run. It
# serves on the program's fixed ports, so it runs alone.
if(TARGET tickwell_installed)
  add_test(NAME package.deb
           COMMAND python3 "${CMAKE_CURRENT_SOURCE_DIR}/package/package_test.py" "${CMAKE_CPACK_COMMAND}"
                   "${CMAKE_BINARY_DIR}" "${PROJECT_SOURCE_DIR}" "${PROJECT_VERSION}")
  set_tests_properties(package.deb PROPERTIES LABELS package TIMEOUT 600
                                              RESOURCE_LOCK ui_ports)
endif()
