# The Windows build of the core: the libraries that the Linux build gets from
# pkg-config come from the sysroot that scripts/windows-sysroot makes
# (TICKWELL_WINDOWS_SYSROOT, see cmake/mingw-w64.cmake), under the same
# target names; the tests run under Wine through cmake/wine-run.
if(NOT TICKWELL_WINDOWS_SYSROOT OR NOT EXISTS "${TICKWELL_WINDOWS_SYSROOT}/complete")
  message(FATAL_ERROR "TICKWELL_WINDOWS_SYSROOT names no sysroot: run scripts/windows-sysroot "
                      "and pass the folder it prints as -DTICKWELL_WINDOWS_SYSROOT=...")
endif()
set(tickwell_sysroot "${TICKWELL_WINDOWS_SYSROOT}")
# nlohmann-json, httplib.h, ICU's and GoogleTest's headers.
include_directories(SYSTEM "${tickwell_sysroot}/include")

# ICU's common library, linked statically with its data file read at run time.
add_library(PkgConfig::ICU INTERFACE IMPORTED)
foreach(library sicuuc sicudt)
  if(NOT EXISTS "${tickwell_sysroot}/lib/lib${library}.a")
    message(FATAL_ERROR "${tickwell_sysroot} holds no lib${library}.a: run scripts/windows-sysroot")
  endif()
endforeach()
set_target_properties(PkgConfig::ICU PROPERTIES
  INTERFACE_LINK_LIBRARIES "${tickwell_sysroot}/lib/libsicuuc.a;${tickwell_sysroot}/lib/libsicudt.a"
  INTERFACE_COMPILE_DEFINITIONS U_STATIC_IMPLEMENTATION)

# The whole cpp-httplib header, over Winsock.
add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED)
set_target_properties(PkgConfig::HTTPLIB PROPERTIES INTERFACE_LINK_LIBRARIES ws2_32)

# Each test program is one test, label "wine", run under Wine with a prefix
# and a home folder of the build's own (one Wine start per program: a start
# per test case would take most of the run).
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${PROJECT_SOURCE_DIR}/cmake/wine-run;${CMAKE_BINARY_DIR}/wine;${tickwell_sysroot}")
function(tickwell_wine_test target)
  add_test(NAME wine.${target} COMMAND ${target} --gtest_color=no)
  set_tests_properties(wine.${target} PROPERTIES LABELS wine TIMEOUT 1800)
  if(TICKWELL_TESTS_USE_UI_PORTS)
    set_tests_properties(wine.${target} PROPERTIES RESOURCE_LOCK ui_ports)
  endif()
endfunction()
