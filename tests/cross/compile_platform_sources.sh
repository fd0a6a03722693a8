#!/usr/bin/env bash
# Compiles the sources of the other platforms, which this build leaves out:
# the Windows files the modules list with the MinGW-w64 cross compiler against
# the Windows headers, and the macOS ones with this machine's compiler (they
# call nothing of macOS but POSIX). Warnings count as errors. Fails as well
# when a *_win.cc or *_mac.cc file under src/ is in no list. Exits 77
# (skipped) without the cross compiler.
#   compile_platform_sources.sh SOURCE_DIR HOST_CXX --windows FILE... --macos FILE...
set -uo pipefail
src="$1/src"
host_cxx="$2"
shift 2
windows=()
mac=()
list=""
for arg in "$@"; do
  case "$arg" in
    --windows) list=windows ;;
    --macos) list=mac ;;
    *) if [ "$list" = windows ]; then windows+=("$arg"); else mac+=("$arg"); fi ;;
  esac
done
if ((${#windows[@]} == 0 || ${#mac[@]} == 0)); then
  echo "no Windows or macOS sources were listed"
  exit 1
fi

failed=0
# A platform file that no list names would never be compiled anywhere.
listed=$(printf '%s\n' "${windows[@]}" "${mac[@]}" | xargs -n1 realpath | sort -u)
while read -r file; do
  if ! grep -qxF "$(realpath "$file")" <<<"$listed"; then
    echo "FAILED: $file is in no module's source list"
    failed=1
  fi
done < <(find "$src" -name '*_win.cc' -o -name '*_mac.cc' -o -name '*_mac.mm')

cross_cxx=""
for candidate in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++; do
  if command -v "$candidate" >/dev/null 2>&1; then cross_cxx="$candidate"; break; fi
done
if [ -z "$cross_cxx" ]; then
  echo "no MinGW-w64 C++ compiler; compiling skipped"
  exit $((failed ? 1 : 77))
fi

flags=(-std=c++20 -Wall -Wextra -Werror -I"$src")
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
