#!/usr/bin/env bash
# Checks that every C and C++ file under src/, tests/ and bench/ is as
# clang-format (with the project's .clang-format) would write it. Prints each
# file that differs and how to fix it; fails if any does.
# Usage: tests/format/check.sh <clang-format> <source root>
set -euo pipefail
clang_format="$1"
cd "$2"
status=0
files=()
while IFS= read -r -d '' file; do
  files+=("$file")
done < <(find src tests bench -type f \( -name '*.cc' -o -name '*.h' -o -name '*.c' \) -print0 | sort -z)
# One clang-format for all files; each violation names its file first.
result=0
output=$("$clang_format" --dry-run -Werror "${files[@]}" 2>&1) || result=$?
unformatted=$(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' <<<"$output" | sort -u)
if [ "$result" != 0 ] && [ -z "$unformatted" ]; then
  echo "$clang_format failed: $output"
  status=1
fi
for file in $unformatted; do
  echo "not formatted: $file (run: $clang_format -i $file)"
  status=1
done
exit "$status"
