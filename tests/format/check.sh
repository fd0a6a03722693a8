#!/usr/bin/env bash
# Checks that every C and C++ file under src/, tests/ and bench/ is as
# clang-format (with the project's .clang-format) would write it, except the
# files named in not_yet_formatted.txt, which are to be formatted in one change
# of their own. Prints each file that differs and how to fix it; fails if any
# does, or if the list names a file that is not there.
# Usage: tests/format/check.sh <clang-format> <source root>
set -euo pipefail
clang_format="$1"
cd "$2"
skip_list="tests/format/not_yet_formatted.txt"
declare -A skip=()
status=0
while IFS= read -r file; do
  [ -z "$file" ] && continue
  skip["$file"]=1
  if [ ! -f "$file" ]; then
    echo "$skip_list names $file, which does not exist"
    status=1
  fi
done <"$skip_list"
files=()
while IFS= read -r -d '' file; do
  [ -n "${skip[$file]:-}" ] || files+=("$file")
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
