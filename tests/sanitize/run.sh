#!/usr/bin/env bash
# Builds the unit tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (TICKWELL_SANITIZE) in a CMake build of its own under WORK_DIR and runs them
# (CTest label unit); a leak, a bad access or undefined behaviour fails the
# test in which it happens.
#   run.sh SOURCE_DIR WORK_DIR [ctest options]
set -euo pipefail
src=$(cd "$1" && pwd)
work=$2
shift 2
if [ ! -f "$work/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S "$src" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DTICKWELL_SANITIZE=ON "${launcher[@]}" >/dev/null
fi
# Only the modules' test programs: the window and the page are tested elsewhere.
mapfile -t targets < <(ninja -C "$work" -t targets all | sed -n 's|^\(src/[a-z_]*/[a-z_]*_tests\): .*|\1|p')
cmake --build "$work" --target "${targets[@]##*/}" -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$work"
exec ctest --output-on-failure -L unit "$@"
