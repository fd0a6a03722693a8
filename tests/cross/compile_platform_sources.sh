#!/usr/bin/env bash
# Compiles the sources of the other platforms, which this build leaves out:
# every src/**/*_win.cc with the MinGW-w64 cross compiler against the Windows
# headers, and every src/**/*_mac.cc with this machine's compiler (they call
# nothing of macOS). Warnings count as errors. Exits 77 (skipped) without the
# cross compiler.
#   compile_platform_sources.sh SOURCE_DIR [HOST_CXX]
set -uo pipefail
src="$1/src"
host_cxx="${2:-c++}"
cross_cxx=""
for candidate in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++; do
  if command -v "$candidate" >/dev/null 2>&1; then cross_cxx="$candidate"; break; fi
done
if [ -z "$cross_cxx" ]; then
  echo "no MinGW-w64 C++ compiler; skipped"
  exit 77
fi

flags=(-std=c++20 -Wall -Wextra -Werror -I"$src")
mapfile -t windows < <(find "$src" -name '*_win.cc' | sort)
mapfile -t mac < <(find "$src" -name '*_mac.cc' | sort)
if ((${#windows[@]} == 0 || ${#mac[@]} == 0)); then
  echo "no Windows or macOS sources under $src"
  exit 1
fi

failed=0
for file in "${windows[@]}"; do
  if ! "$cross_cxx" "${flags[@]}" -c -o /dev/null "$file"; then
    echo "FAILED (Windows): $file"
    failed=1
  fi
done
for file in "${mac[@]}"; do
  if ! "$host_cxx" "${flags[@]}" -c -o /dev/null "$file"; then
    echo "FAILED (macOS): $file"
    failed=1
  fi
done
echo "compiled ${#windows[@]} Windows and ${#mac[@]} macOS sources"
exit "$failed"
