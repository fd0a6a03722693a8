# Real windows on a private Xvfb display (label "window"): the GTK host with a
# page of its own, and the built program from start to close.
if(TICKWELL_BUILD_TESTS)
  add_executable(host_window_tests "${CMAKE_CURRENT_SOURCE_DIR}/window/host_window_test.cc")
  target_link_libraries(host_window_tests PRIVATE tickwell_host tickwell_service PkgConfig::HTTPLIB GTest::gtest
                                                  Threads::Threads)
  add_test(NAME window.host
           COMMAND python3 "${CMAKE_CURRENT_SOURCE_DIR}/window/on_display.py"
                   $<TARGET_FILE:host_window_tests>)
  set_tests_properties(window.host PROPERTIES LABELS window TIMEOUT 300)

  if(TARGET tickwell)
    foreach(case window_size expanded_size bridge large_checklist switch two_windows replaced_while_idle
                 interrupt settings_unwritable hostile_clients read_only failure_interrupted
                 failure_in_terminal conflict_copy history typing_then_close
                 destroyed_from_outside ticks_and_close_keys repeating_task select_several
                 print)
      add_test(NAME window.${case}
               COMMAND python3 "${CMAKE_CURRENT_SOURCE_DIR}/window/app_window_test.py"
                       $<TARGET_FILE:tickwell> ${case})
      set_tests_properties(window.${case} PROPERTIES LABELS window TIMEOUT 180
                                                     RESOURCE_LOCK ui_ports)
    endforeach()
  endif()
endif()
