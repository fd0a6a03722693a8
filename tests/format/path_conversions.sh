#!/usr/bin/env bash
# Checks that in the program and its unit tests (src/) texts become paths,
# and paths texts, only through path_text and path_from_text
# (src/storage/paths.h): fs::path's own narrow conversions (.string(),
# .native() as text, a path made from a std::string) use the system's code
# page on Windows and garble names. Prints each line that converts
# otherwise; fails if there is one.
# Usage: tests/format/path_conversions.sh <source root>
set -euo pipefail
cd "$1"
# The helpers themselves. The service's tests are still to be moved over to
# the helpers, after the service's reorganisation.
allowed='^(src/storage/paths\.cc|src/service/[a-z_]*_test\.cc|src/service/service_test_support\.h):'
pattern='\.(string|native)\(\)|(fs|filesystem)::path\((std::)?string[ (]|(fs|filesystem)::u8path\('
found=$(grep -rnE --include='*.cc' --include='*.h' --include='*.mm' "$pattern" src 2>/dev/null |
          grep -vE "$allowed" || true)
if [ -n "$found" ]; then
  echo "$found"
  echo "convert between paths and texts with path_text / path_from_text (storage/paths.h)"
  exit 1
fi
