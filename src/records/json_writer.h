// Pieces of the JSON text writers: string escaping (ASCII-only for files,
// compact for the page), integers, Python's float form, and whole values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "records/record_file.h"

namespace tickwell::detail {

// A quoted JSON string holding ASCII only, the same bytes as Python's
// json.dumps(ensure_ascii=True): a WTF-8 lone surrogate becomes its \u escape;
// a byte that is not UTF-8 at all becomes \ufffd.
void append_ascii_string(std::string& out, std::string_view utf8);
// A quoted JSON string keeping UTF-8 as it is; quotes, backslashes, control
// characters, U+2028, U+2029 and lone surrogates are escaped, stray bytes
// become \ufffd. Valid JSON and valid JavaScript.
void append_compact_string(std::string& out, std::string_view utf8);
void append_integer(std::string& out, std::int64_t value);
// Python's repr of a float, with NaN, Infinity and -Infinity as json.dumps writes them.
void append_python_float(std::string& out, double value);
// The record file form of a value (indentation 2); throws std::runtime_error
// for a value nested deeper than MAX_NESTING, which no reader gives.
void append_pretty(std::string& out, const Json& value, std::string_view newline, int depth = 0);
// Compact JSON (no spaces), UTF-8 kept; anything nested deeper than
// MAX_NESTING is written as null.
void append_compact(std::string& out, const Json& value, int depth = 0);

}  // namespace tickwell::detail
