#!/usr/bin/env bash
# Builds the record fuzzer with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in a CMake build of its own under WORK_DIR
# (TICKWELL_BUILD_FUZZERS) and runs it for a bounded time from the seed
# corpus. Exits 77 (skipped) without clang.
#   run.sh SOURCE_DIR WORK_DIR [SECONDS]
set -euo pipefail
src=$(cd "$1" && pwd)
work=$2
seconds=${3:-20}
cxx=${FUZZ_CXX:-clang++}
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: $cxx not found; skipped"
  exit 77
fi
mkdir -p "$work/artifacts"
# A build of its own, instrumented throughout; only the fuzzer is built in it.
if [ ! -f "$work/build/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DTICKWELL_BUILD_TESTS=OFF -DTICKWELL_BUILD_FUZZERS=ON \
    "${launcher[@]}" >/dev/null
fi
cmake --build "$work/build" --target records_fuzz -j2
# A fresh working corpus from the seeds, so that the seeds stay as committed.
rm -rf "$work/corpus" && mkdir -p "$work/corpus"
cp "$src"/tests/fuzz/corpus/* "$work/corpus/"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
exec "$work/build/src/records/records_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 -print_final_stats=1 -dict="$src/tests/fuzz/records.dict" \
  -artifact_prefix="$work/artifacts/" "$work/corpus"
