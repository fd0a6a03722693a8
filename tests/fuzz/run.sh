#!/usr/bin/env bash
# Builds the record fuzzer with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) straight from the sources and runs it for a
# bounded time from the seed corpus. Exits 77 (skipped) without clang.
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
mkdir -p "$work/obj" "$work/corpus" "$work/artifacts"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
       -I"$src/src" -DTICKWELL_SOURCE_DIR="\"$src\"" $(pkg-config --cflags icu-uc))
sources=()
for f in "$src"/src/storage/*.cc "$src"/src/records/*.cc; do
  case "$f" in *_test.cc|*_fuzz.cc|*_win.cc|*_mac.cc) continue ;; esac
  sources+=("$f")
done
# Compile two at a time; an object is rebuilt only when its source or a header changed.
newest_header=$(ls -t "$src"/src/storage/*.h "$src"/src/records/*.h | head -1)
objects=()
pids=()
for f in "${sources[@]}"; do
  obj="$work/obj/$(basename "$(dirname "$f")")_$(basename "$f" .cc).o"
  objects+=("$obj")
  if [ -f "$obj" ] && [ "$obj" -nt "$f" ] && [ "$obj" -nt "$newest_header" ]; then continue; fi
  "$cxx" "${flags[@]}" -c "$f" -o "$obj" &
  pids+=($!)
  if [ ${#pids[@]} -ge 2 ]; then
    wait "${pids[0]}"
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p"; done
fuzz_flags=("${flags[@]/fuzzer-no-link/fuzzer}")
"$cxx" "${fuzz_flags[@]}" "$src/src/records/records_fuzz.cc" "${objects[@]}" \
  $(pkg-config --libs icu-uc icu-i18n) -o "$work/records_fuzz"

# A fresh working corpus from the seeds, so that the seeds stay as committed.
rm -rf "$work/corpus" && mkdir -p "$work/corpus"
cp "$src"/tests/fuzz/corpus/* "$work/corpus/"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
exec "$work/records_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 -print_final_stats=1 -dict="$src/tests/fuzz/records.dict" \
  -artifact_prefix="$work/artifacts/" "$work/corpus"
