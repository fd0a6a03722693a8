# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (POSIX threads, so
# that std::thread and std::mutex work). The libraries Debian has no MinGW-w64
# package of come from the sysroot that scripts/windows-sysroot makes, named by
# TICKWELL_WINDOWS_SYSROOT (a cache entry or the environment).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT TICKWELL_WINDOWS_SYSROOT AND DEFINED ENV{TICKWELL_WINDOWS_SYSROOT})
  set(TICKWELL_WINDOWS_SYSROOT "$ENV{TICKWELL_WINDOWS_SYSROOT}")
endif()
set(TICKWELL_WINDOWS_SYSROOT "${TICKWELL_WINDOWS_SYSROOT}" CACHE PATH
    "Folder made by scripts/windows-sysroot (ICU, GoogleTest, headers)")
# try_compile projects see the sysroot too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TICKWELL_WINDOWS_SYSROOT)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(TICKWELL_WINDOWS_SYSROOT)
  list(APPEND CMAKE_FIND_ROOT_PATH "${TICKWELL_WINDOWS_SYSROOT}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs that run on any Windows without MinGW's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
