// Pieces of the JSON text writers: string escaping (ASCII-only for files,
// compact for the page), integers, Python's float form, and whole values.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "records/record_file.h"

namespace tickwell::detail {

// A growing text written through a raw pointer: room(n) makes sure n more
// bytes fit and returns where they go; advance() records what was written.
class TextBuffer {
 public:
  explicit TextBuffer(std::size_t initial) {
    text_.resize(initial < 64 ? 64 : initial);
    cursor_ = text_.data();
  }
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(text_.data() + text_.size() - cursor_) < n) grow(n);
    return cursor_;
  }
  void advance(char* to) { cursor_ = to; }
  void put(std::string_view s) {
    char* at = room(s.size());
    std::memcpy(at, s.data(), s.size());
    cursor_ = at + s.size();
  }
  std::string take() {
    text_.resize(static_cast<std::size_t>(cursor_ - text_.data()));
    return std::move(text_);
  }

 private:
  void grow(std::size_t n) {
    const std::size_t used = static_cast<std::size_t>(cursor_ - text_.data());
    text_.resize(std::max(text_.size() * 2, used + n));
    cursor_ = text_.data() + used;
  }
  std::string text_;
  char* cursor_;
};

// Room the string writers below need for a text of n bytes: a control
// character's one byte becomes a 6-byte escape, plus the quotes and the
// 8 bytes the word-at-a-time copy may write ahead.
inline std::size_t max_string_text(std::size_t n) { return 6 * n + 2 + 8; }
// Write a quoted string at `out`, which must have max_string_text(text.size())
// bytes of room; return the end of what was written.
char* write_ascii_string(char* out, std::string_view utf8);
char* write_compact_string(char* out, std::string_view utf8);
// Writes a decimal integer (at most 20 bytes) and returns its end.
char* write_integer(char* out, std::int64_t value);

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
// for a value nested deeper than MAX_RECORD_NESTING, which no file gives.
void append_pretty(std::string& out, const Json& value, std::string_view newline, int depth = 0);
// Compact JSON (no spaces), UTF-8 kept; anything nested deeper than
// MAX_RECORD_NESTING is written as null.
void append_compact(std::string& out, const Json& value, int depth = 0);

}  // namespace tickwell::detail
